// Links the D3DX layer alone (with the layers under it): a translation composes.
#include "compat/d3dx9/d3dx9math.h"

int main() {
    D3DXMATRIX a, b, product;
    D3DXMatrixTranslation(&a, 1, 2, 3);
    D3DXMatrixTranslation(&b, 4, 5, 6);
    D3DXMatrixMultiply(&product, &a, &b);
    return product._41 == 5 && product._42 == 7 && product._43 == 9 ? 0 : 1;
}
