// Scene objects, materials and textures for the drawing tests, made by the content writers and
// read by the scene registries on the test's device, as the game loads them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "content/image_writers.h"
#include "content/scene_writers.h"
#include "platform/stream.h"
#include "render/texture_registry.h"
#include "scene/registries.h"

struct PartScene {
    TextureRegistry textures;
    MaterialRegistry materials{&textures};
    ParticleSystemRegistry particles{&textures};
    ObjectRegistry objects{&materials, &particles};

    ~PartScene() {
        objects.clear();
        particles.clear();
        materials.clear();
        textures.clear();
    }

    // A texture of one ARGB colour, registered under alias.
    TextureId texture(const char* alias, u32 argb, u32 size = 8) {
        content::Image image{size, size, std::vector<u32>(size * size, argb)};
        std::vector<u8> tga = content::write_tga(image);
        TextureEntry* entry = textures.add_texture(tga.data(), static_cast<u32>(tga.size()), alias);
        return entry ? entry->id : 0;
    }

    Material* material(const char* name, const content::MaterialRecipe& recipe) {
        std::vector<u8> bytes = content::write_material_file(recipe);
        MemoryStream stream;
        stream.attach(bytes.data(), static_cast<u32>(bytes.size()));
        return materials.parse(stream, name);
    }

    SceneObject* object(const char* name, const content::ObjectRecipe& recipe) {
        std::vector<u8> bytes = content::write_object_file(recipe);
        MemoryStream stream;
        stream.attach(bytes.data(), static_cast<u32>(bytes.size()));
        return objects.parse_object(stream, name);
    }

    // A box object of one part over the whole mesh, in the vertex format given.
    SceneObject* box(const char* name, u32 format, f32 half_size = 0.5f, const char* material_name = "") {
        content::ObjectRecipe recipe;
        recipe.mesh_a = content::make_box_mesh(format, half_size);
        recipe.parts.push_back(content::whole_mesh_part("caixa", recipe.mesh_a));
        recipe.parts.back().material = material_name;
        return object(name, recipe);
    }
};
