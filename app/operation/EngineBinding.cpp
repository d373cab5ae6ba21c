// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the one place where the program calls the engine, vorlixcore.
#include "EngineBinding.h"

#include "EngineWorker.h"
#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "FileSpec.h"
#include "Folders.h"
#include "KeyState.h"
#include "safe_file.h"

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

namespace vorlix::operation {
namespace {

// The held key as the engine takes it (exactly 64 characters by now).
EngineKey HeldKey() {
    const keys::KeyText &key = keys::TheKey().Key;
    EngineKey bytes;
    uint8_t buffer[64] = {};
    // The copy is capped at the buffer's 64 bytes and the buffer starts as zeros, so the engine
    // gets 64 bytes whatever the held length: a shorter key would be followed by zeros, a longer
    // one cut.
    std::memcpy(buffer, key.data(), std::min<size_t>(key.size(), sizeof buffer));
    bytes.assign(buffer, sizeof buffer);
    // Wiped before returning, so that no copy of the key stays behind on the stack.
    secure_wipe(buffer, sizeof buffer);
    return bytes;
}

// F is deduced from the member being filled, so dlsym's untyped address takes that member's
// signature. Nothing checks that the library's function really has it.
template <typename F> bool Bind(void *handle, F &f, const char *name) {
    f = reinterpret_cast<F>(::dlsym(handle, name));
    return f != nullptr;
}

} // namespace

// An empty string means success, otherwise the text is the error. Once an engine is loaded,
// further calls succeed at once, whatever folder they name.
QString LoadEngineFrom(const QString &hostFolder) {
    if (TheEngine().handle != nullptr) {
        return QString();
    }
    const QString path = hostFolder + QStringLiteral("/libvorlixcore.so");
    // RTLD_NOW resolves the library's undefined functions here, so a missing dependency fails the
    // load instead of a later call in the middle of a file.
    void *handle = ::dlopen(files::HostBytes(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return QStringLiteral("The engine library libvorlixcore.so cannot be loaded from %1.")
            .arg(hostFolder);
    }
    // Filled locally and published only when complete: a failed load leaves TheEngine() without a
    // handle, and a later call can try again.
    EngineExports e;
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
    TheEngine() = e;
    return QString();
}

QString LoadEngine() {
    return LoadEngineFrom(files::ProgramFolder());
}

bool AllocateBuffers() {
    return TheEngine().allocate_buffers != nullptr && TheEngine().allocate_buffers() == 1;
}

void DeallocateBuffers() {
    if (TheEngine().deallocate_buffers != nullptr) {
        TheEngine().deallocate_buffers();
    }
}

void ForgetKeyAndReleaseEngine() {
    keys::ForgetKey();
    DeallocateBuffers();
}

// Without a loaded engine the answer is false too.
bool KeyIsText(const uint8_t *key, int32_t count) {
    return TheEngine().key_is_text != nullptr && TheEngine().key_is_text(key, count) == 1;
}

int16_t process_file_with_engine(const QString &input, const QString &output, bool encrypting,
                                 bool inPlace, const EngineProgress &progress) {
    if (inPlace) {
        if (const int r = check_in_place_input(input)) {
            return int16_t(r);
        }
    }
    // One pointer stands for the whole table, decrypt_file included, because LoadEngineFrom
    // publishes it only with every function bound.
    if (TheEngine().encrypt_file == nullptr) {
        return -4;
    }
    const std::optional<QString> inputHost = files::ToHost(input);
    if (!inputHost) {
        return -3;
    }
    const std::optional<QString> outputHost = files::ToHost(output);
    if (!outputHost) {
        return -5;
    }
    EngineJob job;
    job.encrypt = encrypting;
    job.input = files::HostBytes(*inputHost);
    job.output = files::HostBytes(*outputHost);
    job.key = HeldKey();
    // A negative length becomes 0 for the engine, while total keeps its sign and silences the
    // progress calls below.
    const int64_t total = files::FileLength(input);
    job.inputLength = std::max<int64_t>(0, total);
    InputPosition position(job.input);
    const int32_t result = RunEngineJob(job, [&] {
        if (progress && total > 0) {
            if (const int64_t done = position.read(); done >= 0) {
                progress(done, total);
            }
        }
    });
    // Sent whatever the result, so it marks the end, not success; total may be zero or negative
    // here.
    if (progress) {
        progress(job.inputLength, total);
    }
    return int16_t(result);
}

} // namespace vorlix::operation
