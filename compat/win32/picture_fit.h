// Where a window's picture lands when the window is shown at another size than its client area
// (a full-screen window keeps the desktop's mode): as large as fits with its shape kept, centred,
// with bars on the two sides where the shapes differ. Present draws the back buffer there and the
// mouse is mapped back through the same placement, so a point on screen and the pixel drawn under
// it always agree.
#pragma once

namespace win32 {

struct PictureArea {
    int x, y;           // top-left corner inside the area
    int width, height;  // at least 1 each for a picture and an area of at least 1 x 1
};

// The placement of a picture_width x picture_height picture in an area_width x area_height area.
PictureArea fit_picture(int picture_width, int picture_height, int area_width, int area_height);

struct PicturePoint {
    int x, y;
};

// The picture pixel shown at area point (x, y). A point on a bar gives the nearest pixel of the
// picture's edge: the pointer never leaves the picture, as it never leaves a full-screen display.
PicturePoint area_to_picture(const PictureArea& area, int picture_width, int picture_height, int x, int y);

// The area point at which picture pixel (x, y) is shown, the one that area_to_picture maps back to
// that pixel whenever the picture is not shrunk (a shrunk picture shows only some of its pixels).
PicturePoint picture_to_area(const PictureArea& area, int picture_width, int picture_height, int x, int y);

}  // namespace win32
