// The collision pass of a gameplay frame: hit parts of the player ships and of the pooled
// objects tested in a flattened screen space, hit points taken, part events sent, objects
// killed, points handed out and the player ships knocked back; and the hit-area display.
#pragma once

#include "game/game_state.h"
#include "platform/types.h"
#include "plugin_api/scene_records.h"

// Part 0 of each player ship is a sensor that the frame puts back to this every frame; what it
// lost is the ship's damage.
inline constexpr f32 kShipSensorHitPoints = 9999999.0f;

void collide_game_objects(f32 dt);
// Every part of a against every part of b; stops as soon as either is freed.
void collide_objects(SceneObject* a, SceneObject* b, f32 dt);
bool test_parts_overlap(f32 xa, f32 za, f32 half_size_x_a, f32 half_size_z_a, f32 xb, f32 zb, f32 half_size_x_b,
                        f32 half_size_z_b);
// Hits of the part's particle system on the point; 0 when radius is 0 or there is no system.
i32 test_part_particle_hit(ObjectPart* part, f32 x, f32 y, f32 z, f32 radius, f32 depth);
void apply_collision_pushback(PushbackSlot slots[kPushbackSlots], SceneObject* ship, f32 dt);

// The damage that the ship's sensor (part 0) took since the last call, and the sensor back at
// kShipSensorHitPoints. Near 1e7 a float cannot hold small losses, so the collisions keep the
// exact sum beside it; losses from anything else (a plug-in writing the sensor) are counted
// from the sensor's value as before. 0 for a ship without parts.
f32 take_ship_damage(SceneObject* ship);

void draw_impact_areas(f32 dt);
void draw_object_hit_areas(SceneObject* object);
void draw_part_hit_area(f32 x, f32 y, f32 z, ObjectPart* part);
