// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the companion libraries fileutil and md5util.
#include "CompanionLibraries.h"

#include <QCoreApplication>

#include "DrivePaths.h"
#include "TextHelpers.h"

#include <QByteArray>

#include <algorithm>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace vorlix::files {

namespace {
struct FilesTr {
    Q_DECLARE_TR_FUNCTIONS(Files)
};
} // namespace
namespace {

// Wraps the C functions of two shared libraries in typed calls. A wrapper turns its path into host
// bytes where needed, asks a Bound object for the function pointer and calls it, or returns a
// fixed fallback when the path or the function is not to be had. Bound asks its Library for the
// symbol, and Library opens the file on the first such request. The folder, the two library
// handles and the generation counter are shared by all of this, so changing the folder means
// closing the handles and raising the counter as well.
QString &Folder() {
    static QString folder; // empty: the program's folder
    return folder;
}

// One mutex serves all Bound objects, because functions of the same library share its handle: two
// first calls on different threads must not both open the file.
std::mutex &BindingMutex() {
    static std::mutex mutex;
    return mutex;
}

// Bumped when tests point the libraries elsewhere, so bound functions rebind.
int g_generation = 0;

struct Library {
    const char *file;
    // Null until the first symbol call succeeds in opening the file. A failed open leaves it null,
    // so the next request tries again.
    void *handle = nullptr;

    void *symbol(const char *name) {
        if (handle == nullptr) {
            const QString folder = Folder().isEmpty() ? ProgramFolder() : Folder();
            const QByteArray path = HostBytes(folder + QLatin1Char('/') + QLatin1String(file));
            // The path holds a slash, so dlopen takes it as a file and does not search the
            // system's library folders. RTLD_NOW makes unresolved references fail here and not in
            // the middle of a later call.
            handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        }
        return handle != nullptr ? ::dlsym(handle, name) : nullptr;
    }
};

Library g_fileutil{"libfileutil.so"};
Library g_md5util{"libmd5util.so"};

// A function of a library, bound on its first call.
template <typename F> class Bound {
public:
    Bound(Library &library, const char *name) : library_(library), name_(name) {}
    // Thread-safe: a run purges on two threads at once.
    F get() {
        std::lock_guard<std::mutex> lock(BindingMutex());
        // A null result is not remembered as final: the lookup is repeated on the next call. A
        // changed generation means that the stored pointer may lead into a library that has been
        // closed.
        if (function_ == nullptr || generation_ != g_generation) {
            function_ = reinterpret_cast<F>(library_.symbol(name_));
            generation_ = g_generation;
        }
        return function_;
    }

private:
    Library &library_;
    const char *name_;
    F function_ = nullptr;
    int generation_ = 0;
};

Bound<double (*)(const char *, int32_t)> fr_fn(g_fileutil, "fr");
Bound<double (*)(const uint8_t *, int32_t, int16_t)> measure_fn(g_fileutil, "randomness_measure");
Bound<int64_t (*)(const char *, const char *)> compare_fn(g_fileutil, "compare_files");
Bound<int16_t (*)(const char *, int32_t, int32_t, int32_t)> purge_fn(g_fileutil, "purge_file");
Bound<void (*)(const char *const *, int32_t, int32_t, int16_t *)> purge_group_fn(g_fileutil,
                                                                                 "purge_files");
Bound<int32_t (*)(const char *)> creatable_fn(g_fileutil, "new_file_creatable");
Bound<int32_t (*)(const char *)> extension_fn(g_fileutil, "new_filepath_extension");
Bound<int32_t (*)(const char *, int32_t)> lt_fn(g_fileutil, "lt");
Bound<int32_t (*)(int32_t, int32_t, char *, int32_t, int32_t)> gt_fn(g_fileutil, "gt");
Bound<void (*)(void *)> md5_init_fn(g_md5util, "MD5Init2");
Bound<void (*)(void *, const uint8_t *, uint32_t)> md5_update_fn(g_md5util, "MD5Update2");
Bound<void (*)(uint8_t *, void *)> md5_final_fn(g_md5util, "MD5Final2");

struct Export {
    Library &library;
    const char *name;
};

const Export kExports[] = {
    {g_fileutil, "fr"},
    {g_fileutil, "randomness_measure"},
    {g_fileutil, "compare_files"},
    {g_fileutil, "purge_file"},
    {g_fileutil, "purge_files"},
    {g_fileutil, "new_file_creatable"},
    {g_fileutil, "new_filepath_extension"},
    {g_fileutil, "lt"},
    {g_fileutil, "gt"},
    {g_md5util, "MD5Init2"},
    {g_md5util, "MD5Update2"},
    {g_md5util, "MD5Final2"},
};

// An empty result stands for a path without a host form; the callers test for it before they hand
// the pointer to a library.
QByteArray HostPathBytes(const QString &drivePath) {
    const std::optional<QString> host = ToHost(drivePath);
    return host ? HostBytes(*host) : QByteArray();
}

} // namespace

QString ProgramFolder() {
    char buffer[4096];
    // readlink writes no terminating zero, so the text is built from the returned length:
    // /opt/app/prog gives /opt/app. On failure the current folder stands in.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return QStringLiteral(".");
    }
    const QString exe = QString::fromUtf8(buffer, n);
    return exe.left(exe.lastIndexOf(QLatin1Char('/')));
}

void UseCompanionFolderForTesting(const QString &hostFolder) {
    for (Library *library : {&g_fileutil, &g_md5util}) {
        // The handle must go back to null, or symbol would go on using the closed library and
        // never open the one in the new folder.
        if (library->handle != nullptr) {
            ::dlclose(library->handle);
            library->handle = nullptr;
        }
    }
    Folder() = hostFolder;
    // Makes each Bound drop its pointer into the closed library at its next get.
    ++g_generation;
}

QString CheckCompanionLibraries() {
    for (const Export &e : kExports) {
        if (e.library.symbol(e.name) == nullptr) {
            if (e.library.handle == nullptr) {
                return FilesTr::tr("The library %1 cannot be loaded from %2.")
                    .arg(QLatin1String(e.library.file),
                         Folder().isEmpty() ? ProgramFolder() : Folder());
            }
            return FilesTr::tr("The library %1 has no function %2.")
                .arg(QLatin1String(e.library.file), QLatin1String(e.name));
        }
    }
    return QString();
}

double Fr(const QString &path, int32_t minLength) {
    const QByteArray host = HostPathBytes(path);
    auto f = fr_fn.get();
    // The path is judged before the function: -11 when it has no host form, -12 when the function
    // is not bound.
    return host.isEmpty() ? -11.0 : f != nullptr ? f(host.constData(), minLength) : -12.0;
}

double FrHost(const QByteArray &hostPath, int32_t minLength) {
    auto f = fr_fn.get();
    return hostPath.isEmpty() ? -11.0 : f != nullptr ? f(hostPath.constData(), minLength) : -12.0;
}

double RandomnessMeasure(const uint8_t *bytes, int32_t count) {
    auto f = measure_fn.get();
    return f != nullptr ? f(bytes, count, int16_t(count)) : -12.0;
}

int64_t CompareFiles(const QString &first, const QString &second) {
    const QByteArray a = HostPathBytes(first), b = HostPathBytes(second);
    auto f = compare_fn.get();
    // When neither path has a host form, the first one decides the result. A function that is not
    // bound also gives -11.
    if (a.isEmpty()) {
        return -11;
    }
    if (b.isEmpty()) {
        return -12;
    }
    return f != nullptr ? f(a.constData(), b.constData()) : -11;
}

int64_t CompareHostFiles(const QString &firstHost, const QString &secondHost) {
    auto f = compare_fn.get();
    // The temporary byte arrays live until the whole expression ends, so both pointers hold for
    // the length of the call.
    return f != nullptr ? f(HostBytes(firstHost).constData(), HostBytes(secondHost).constData())
                        : -11;
}

int16_t PurgeFile(const QString &path, int32_t purgeValue) {
    const QByteArray host = HostPathBytes(path);
    auto f = purge_fn.get();
    // A path without a host form and an unbound function both give -4. The last two arguments are
    // the same here and in PurgeHostFile.
    return host.isEmpty() || f == nullptr ? int16_t(-4) : f(host.constData(), purgeValue, 0, -1);
}

int16_t PurgeHostFile(const QByteArray &hostPath, int32_t purgeValue) {
    auto f = purge_fn.get();
    return hostPath.isEmpty() || f == nullptr ? int16_t(-4)
                                              : f(hostPath.constData(), purgeValue, 0, -1);
}

std::vector<int16_t> PurgeHostFiles(const QList<QByteArray> &hostPaths, int32_t purgeValue) {
    std::vector<int16_t> results(size_t(hostPaths.size()), int16_t(-4));
    auto f = purge_group_fn.get();
    if (f == nullptr || hostPaths.isEmpty()) {
        return results;
    }
    std::vector<const char *> paths;
    for (const QByteArray &p : hostPaths) {
        paths.push_back(p.constData());
    }
    f(paths.data(), int32_t(paths.size()), purgeValue, results.data());
    return results;
}

bool NewFileCreatable(const QString &path) {
    const QByteArray host = HostPathBytes(path);
    auto f = creatable_fn.get();
    // Only a result of exactly 1 counts as yes; any other value, a bad path or an unbound function
    // gives false.
    return !host.isEmpty() && f != nullptr && f(host.constData()) == 1;
}

int32_t NewFilepathExtension(const QString &path) {
    const QByteArray host = HostPathBytes(path);
    auto f = extension_fn.get();
    return host.isEmpty() || f == nullptr ? 0 : f(host.constData());
}

int32_t LoadProgramTexts(const QString &hostPath) {
    auto f = lt_fn.get();
    // An unbound function gives -1, which ProgramTextLoadError reports as a file that cannot be
    // opened.
    return f != nullptr ? f(HostBytes(hostPath).constData(), 0) : -1;
}

QString ProgramText(int32_t number, bool started) {
    char buffer[1024];
    auto f = gt_fn.get();
    const int32_t n = f != nullptr ? f(number, 0, buffer, sizeof buffer, started ? 1 : 0) : 0;
    // The text is taken by the returned length, without relying on a terminator; zero or a
    // negative count gives an empty string.
    return n > 0 ? QString::fromUtf8(buffer, n) : QString();
}

QString ProgramTextLoadError(int32_t code, const QString &path) {
    switch (code) {
    case 0:
        return FilesTr::tr("No program text was read.");
    case -1:
        return FilesTr::tr("Cannot open file containing program text.") + QLatin1Char('\n') +
               PrintableName(path);
    case -2:
        return FilesTr::tr("Particular memory allocation error.");
    case -3:
        return FilesTr::tr("Too much program text.");
    case -4:
        return FilesTr::tr("Text not recovered.");
    case -6:
        return FilesTr::tr("File is empty.");
    case -7:
        return FilesTr::tr("Error reading file.");
    case -8:
        return FilesTr::tr("General memory allocation error.");
    default:
        break;
    }
    if (code < -1500) {
        return FilesTr::tr("Duplicate in program text at line %1.").arg(-1500 - code);
    }
    if (code <= -1001) {
        return FilesTr::tr("String too long at line %1.").arg(-1000 - code);
    }
    if (code <= -501) {
        return FilesTr::tr("Missing string at line %1.").arg(-500 - code);
    }
    if (code <= -11) {
        return FilesTr::tr("The program text file %1 is damaged at line %2.")
            .arg(PrintableName(path))
            .arg(-10 - code);
    }
    return FilesTr::tr("Error %1").arg(code);
}

void Md5Digest(const uint8_t *bytes, size_t length, uint8_t digest[16]) {
    // The library gets only a bare pointer, so this buffer must be at least as large as the
    // context that it keeps there.
    alignas(16) uint8_t context[128] = {};
    auto init = md5_init_fn.get();
    auto update = md5_update_fn.get();
    auto final = md5_final_fn.get();
    // All three functions are fetched before the first is called, so a missing one leaves a digest
    // of zeros and not a half-finished one.
    if (init == nullptr || update == nullptr || final == nullptr) {
        std::fill(digest, digest + 16, uint8_t(0));
        return;
    }
    init(context);
    update(context, bytes, uint32_t(length));
    final(digest, context);
}

} // namespace vorlix::files
