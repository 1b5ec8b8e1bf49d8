/*
 * Holds one process-wide pointer to the caller's table and returns it unchanged.
 */
#include "platform/renderer_services.h"

namespace {
const RendererServices* services = nullptr;
}  // namespace

void set_renderer_services(const RendererServices* table) { services = table; }
const RendererServices* renderer_services() { return services; }
