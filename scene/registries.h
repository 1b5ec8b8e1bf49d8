// The loaded materials, scene-object templates and particle-system templates of a screen, each
// under its name (unique without regard to case), in load order. Filled from loose files
// (load_file) or package entries (parse), emptied by each screen's unload. The object registry
// also links every part to its material and gives it a private copy of its particle system, so
// materials and particle systems are loaded before the objects.
//
// A file that a reader refuses is not registered: the parse returns null and
// scene_read_failure() says why (scene/read_failure.h).
#pragma once

#include "platform/pointer_list.h"
#include "platform/stream.h"
#include "plugin_api/scene_records.h"
#include "scene/material.h"

class TextureRegistry;

class MaterialRegistry : public IdObject {
public:
    explicit MaterialRegistry(TextureRegistry* textures);
    ~MaterialRegistry();
    MaterialRegistry(const MaterialRegistry&) = delete;
    MaterialRegistry& operator=(const MaterialRegistry&) = delete;

    void clear();
    Material* find(const char* name);
    // Registered under the file's title without its quality suffix; null when the file cannot be
    // read or parse refuses it.
    Material* load_file(const char* path);
    // A ".MQZ" file from its 8-byte header on; null for a duplicate name, a missing texture
    // registry or a refused file.
    Material* parse(Stream& stream, const char* name);

    TextureRegistry* textures;
    PointerList records;
};

class ParticleSystemRegistry : public IdObject {
public:
    explicit ParticleSystemRegistry(TextureRegistry* textures);
    ~ParticleSystemRegistry();
    ParticleSystemRegistry(const ParticleSystemRegistry&) = delete;
    ParticleSystemRegistry& operator=(const ParticleSystemRegistry&) = delete;

    void clear();
    ParticleSystem* find(const char* name);
    ParticleSystem* load_file(const char* path);
    // A ".QZP" file from its header on. Templates never get device buffers.
    ParticleSystem* parse(Stream& stream, const char* name);
    void on_device_lost();
    void on_device_reset();

    TextureRegistry* textures;
    PointerList records;
};

class ObjectRegistry : public IdObject {
public:
    ObjectRegistry(MaterialRegistry* materials, ParticleSystemRegistry* particles);
    ~ObjectRegistry();
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;

    void clear();
    SceneObject* find(const char* name);
    // Whether the pointer is one of the templates; compared as an address, never read.
    bool contains(const SceneObject* object) const;
    SceneObject* load_file(const char* path);
    // A ".QZO" file from its header on.
    SceneObject* parse_object(Stream& stream, const char* name);
    // The templates own the mesh buffers that pooled copies share: these run before the pools'.
    void on_device_lost();
    void on_device_reset();

    MaterialRegistry* materials;
    ParticleSystemRegistry* particles;
    PointerList records;
};

// The program-wide registries (built with the other program-wide objects).
extern MaterialRegistry material_registry;
extern ParticleSystemRegistry particle_registry;
extern ObjectRegistry object_registry;
