// Vorlix - the one place where the program calls the engine, vorlixcore.
#include "EngineBinding.h"

#include "CompanionLibraries.h"
#include "DrivePaths.h"

#include <dlfcn.h>

namespace vorlix::runner {
namespace {

struct Engine {
    void *handle = nullptr;
    int32_t (*allocate_buffers)() = nullptr;
    void (*deallocate_buffers)() = nullptr;
    void (*operation_initialization)(const uint8_t *, int32_t) = nullptr;
    int32_t (*encrypt_file)(const char *, const char *) = nullptr;
    int32_t (*decrypt_file)(const char *, const char *) = nullptr;
    int32_t (*key_is_text)(const uint8_t *, int32_t) = nullptr;
};

Engine g_engine;

template <typename F> bool Bind(void *handle, F &f, const char *name) {
    f = reinterpret_cast<F>(::dlsym(handle, name));
    return f != nullptr;
}

} // namespace

QString LoadEngineFrom(const QString &hostFolder) {
    if (g_engine.handle != nullptr) {
        return QString();
    }
    const QString path = hostFolder + QStringLiteral("/libvorlixcore.so");
    void *handle = ::dlopen(files::HostBytes(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return QStringLiteral("The engine library libvorlixcore.so cannot be loaded from %1.")
            .arg(hostFolder);
    }
    Engine e;
    e.handle = handle;
    const struct {
        bool ok;
        const char *name;
    } exports[] = {
        {Bind(handle, e.allocate_buffers, "allocate_buffers"), "allocate_buffers"},
        {Bind(handle, e.deallocate_buffers, "deallocate_buffers"), "deallocate_buffers"},
        {Bind(handle, e.operation_initialization, "operation_initialization"),
         "operation_initialization"},
        {Bind(handle, e.encrypt_file, "encrypt_file"), "encrypt_file"},
        {Bind(handle, e.decrypt_file, "decrypt_file"), "decrypt_file"},
        {Bind(handle, e.key_is_text, "key_is_text"), "key_is_text"},
    };
    for (const auto &x : exports) {
        if (!x.ok) {
            ::dlclose(handle);
            return QStringLiteral("The engine library libvorlixcore.so has no function %1.")
                .arg(QLatin1String(x.name));
        }
    }
    g_engine = e;
    return QString();
}

QString LoadEngine() {
    return LoadEngineFrom(files::ProgramFolder());
}

bool AllocateBuffers() {
    return g_engine.allocate_buffers != nullptr && g_engine.allocate_buffers() == 1;
}

void DeallocateBuffers() {
    if (g_engine.deallocate_buffers != nullptr) {
        g_engine.deallocate_buffers();
    }
}

bool KeyIsText(const uint8_t *key, int32_t count) {
    return g_engine.key_is_text != nullptr && g_engine.key_is_text(key, count) == 1;
}

} // namespace vorlix::runner
