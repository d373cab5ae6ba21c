// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the one place where the program calls the engine, vorlixcore.
#include "EngineBinding.h"

#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "FileSpec.h"
#include "Folders.h"
#include "KeyState.h"
#include "safe_file.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vorlix::runner {
namespace {

// Binds the engine library's functions at run time and puts every file operation through them.
// LoadEngineFrom fills the one process-wide table, so it has to succeed before a file can be
// processed. process_file_with_engine refuses protected files when working in place, turns
// drive-form paths into host paths and hands the call to OnWorker, which runs it on the single
// Worker thread while the calling thread serves events and samples progress through InputPosition.
// VerifyInPlace uses the same route for the opposite operation, writing into a folder in memory.
// InitialiseEngine gives the engine the held key before each file.
struct Engine {
    void *handle = nullptr;
    int32_t (*allocate_buffers)() = nullptr;
    void (*deallocate_buffers)() = nullptr;
    void (*operation_initialization)(const uint8_t *, int32_t) = nullptr;
    int32_t (*encrypt_file)(const char *, const char *) = nullptr;
    int32_t (*decrypt_file)(const char *, const char *) = nullptr;
    int32_t (*key_is_text)(const uint8_t *, int32_t) = nullptr;
};

// Stays all null until LoadEngineFrom has found every export and assigns the table whole, so one
// non-null pointer means that the others are set too.
Engine g_engine;

// An empty list means "not worked out yet": ProgramOwnFiles fills it on first use, unless a test
// has set its own list before.
QStringList &OwnFiles() {
    static QStringList files;
    return files;
}

QList<QByteArray> &RoomsForTesting() {
    static QList<QByteArray> rooms;
    return rooms;
}

// The order is the preference: VerifyInPlace takes the first usable folder. An unset
// XDG_RUNTIME_DIR gives an empty entry, which is skipped there. A test list replaces both.
QList<QByteArray> VerifyRooms() {
    if (!RoomsForTesting().isEmpty()) {
        return RoomsForTesting();
    }
    return {qgetenv("XDG_RUNTIME_DIR"), QByteArrayLiteral("/dev/shm")};
}

std::function<void(const QString &)> &BeforeVerify() {
    static std::function<void(const QString &)> hook;
    return hook;
}

// The canonical host path of a drive-form path; empty when it has none.
QByteArray RealHostPath(const QString &drivePath) {
    const std::optional<QString> host = files::ToHost(drivePath);
    if (!host) {
        return QByteArray();
    }
    char buffer[PATH_MAX];
    // Links are resolved because /proc/self/fd shows the resolved path of an open file; an
    // unresolved one would never match. A file that does not exist gives an empty result.
    return ::realpath(files::HostBytes(*host).constData(), buffer) != nullptr ? QByteArray(buffer)
                                                                             : QByteArray();
}

// Reads how far the engine has read its input: the position of the open
// file in /proc/self/fdinfo, found by the file's path.
class InputPosition {
public:
    explicit InputPosition(QString input) : input_(std::move(input)) {}

    // Gives the offset in bytes, or -1 when it cannot be told, for instance before the engine has
    // opened the file or after it has closed it.
    int64_t read() {
        if (path_.isEmpty()) {
            // Found on the first reading only: most files are done before.
            path_ = RealHostPath(input_);
        }
        if (path_.isEmpty()) {
            return -1;
        }
        // The remembered descriptor is checked at each reading: once the engine closes the file,
        // the same number may be given to another one.
        if (fd_ < 0 || !Names(fd_)) {
            fd_ = Find();
        }
        return fd_ < 0 ? -1 : Position(fd_);
    }

private:
    bool Names(int fd) const {
        char link[PATH_MAX];
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t n = ::readlink(proc.constData(), link, sizeof link);
        // readlink writes no terminating zero, so the text is built from the returned length.
        return n > 0 && QByteArray(link, int(n)) == path_;
    }
    int Find() const {
        DIR *dir = ::opendir("/proc/self/fd");
        if (dir == nullptr) {
            return -1;
        }
        int found = -1;
        while (const dirent *e = ::readdir(dir)) {
            char *end = nullptr;
            const long fd = std::strtol(e->d_name, &end, 10);
            // Entries that are not wholly a number, such as "." and "..", are passed over, and so
            // is the descriptor this listing itself holds open.
            if (end != e->d_name && *end == '\0' && fd != ::dirfd(dir) && Names(int(fd))) {
                found = int(fd);
            }
        }
        ::closedir(dir);
        return found;
    }
    static int64_t Position(int fd) {
        const QByteArray proc = "/proc/self/fdinfo/" + QByteArray::number(fd);
        const int info = ::open(proc.constData(), O_RDONLY | O_CLOEXEC);
        if (info < 0) {
            return -1;
        }
        char text[256];
        const ssize_t n = ::read(info, text, sizeof text - 1);
        ::close(info);
        if (n <= 0) {
            return -1;
        }
        // The terminator makes the text fit for strstr. From "pos:", a tab and 4096, strtoll
        // starts after the colon, skips the tab and gives 4096.
        text[n] = '\0';
        const char *pos = std::strstr(text, "pos:");
        return pos != nullptr ? std::strtoll(pos + 4, nullptr, 10) : -1;
    }

    QString input_;
    QByteArray path_;
    int fd_ = -1;
};

// The one thread on which the engine runs, for the program's life: the
// engine's state stays warm in one place instead of moving to a new thread
// for every file.
class Worker {
public:
    static Worker &instance() {
        static Worker worker;
        return worker;
    }
    void post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // There is one slot, not a queue: a job posted before Loop has taken the previous one
            // would replace it. OnWorker therefore waits for its job to end before it returns.
            job_ = std::move(job);
        }
        wake_.notify_one();
    }

private:
    Worker() : thread_([this] { Loop(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void Loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The condition is tested before sleeping and after each wake-up, so a job posted
                // before the thread gets here is not missed and a spurious wake-up does nothing.
                wake_.wait(lock, [this] { return stop_ || job_; });
                if (stop_) {
                    return;
                }
                job = std::move(job_);
                // A moved-from std::function is left in an unspecified state. Without this reset
                // the condition above could hold again with no new job. The job itself runs after
                // the lock is released.
                job_ = nullptr;
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool stop_ = false;
    // Declared last on purpose: members are built in order of declaration, and Loop uses the
    // mutex, the condition and the flags as soon as the thread starts.
    std::thread thread_;
};

// Runs call on a worker thread; the calling thread serves its events
// meanwhile and samples the progress every 200 ms.
int32_t OnWorker(const std::function<int32_t()> &call, const QString &input, int64_t total,
                 const EngineProgress &progress) {
    int32_t result = 0;
    QEventLoop loop;
    QTimer tick;
    InputPosition position(progress ? input : QString());
    // A file the engine ends within a tick needs no sampling: its progress
    // is given when it is done (even a slow stick takes 1 MB a second).
    constexpr int64_t kSampledFrom = 256 * 1024;
    if (progress && total >= kSampledFrom) {
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const int64_t done = position.read();
            // An unknown position is left out rather than reported, so the last progress shown
            // stands until the next tick.
            if (done >= 0) {
                progress(done, total);
            }
        });
        tick.start(200);
    }
    // done is set on this thread, by the event the worker posts last: the
    // worker touches nothing here after posting it.
    bool done = false;
    // The job holds references to locals of this function, which is sound only because the
    // function does not return before done is set.
    Worker::instance().post([&] {
        result = call();
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                done = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    // exec can also return for another reason, such as the application being told to quit. Leaving
    // then would let the worker write into variables that no longer exist, so the wait resumes
    // until the job has ended.
    while (!done) {
        loop.exec();
    }
    if (progress) {
        // Sent whatever the result was, failure included. A negative total gives 0 as the bytes
        // done.
        progress(std::max<int64_t>(total, 0), total);
    }
    return result;
}

// The 64 key bytes as the engine takes them.
void InitialiseEngine(int64_t inputLength) {
    // A key shorter than 64 bytes is filled up with zeros and a longer one is cut. The length
    // keeps its low 32 bits only: 5,000,000,000 arrives as 705,032,704, and 3,000,000,000 as
    // -1,294,967,296.
    const keys::KeyText &key = keys::TheKey().Key;
    uint8_t bytes[64] = {};
    std::memcpy(bytes, key.data(), std::min<size_t>(key.size(), sizeof bytes));
    // The length only seeds the header filler; longer files wrap.
    g_engine.operation_initialization(bytes, int32_t(uint32_t(uint64_t(inputLength))));
    // The copy on the stack is wiped once the engine has been given the key, so that it does not
    // linger there.
    secure_wipe(bytes, sizeof bytes);
}

// The type F comes from the table's field, so the signature declared in Engine must agree with the
// library's: dlsym finds a name and checks no types.
template <typename F> bool Bind(void *handle, F &f, const char *name) {
    f = reinterpret_cast<F>(::dlsym(handle, name));
    return f != nullptr;
}

} // namespace

QString LoadEngineFrom(const QString &hostFolder) {
    // Once a library is bound, any later call succeeds without loading, even when it names another
    // folder.
    if (g_engine.handle != nullptr) {
        return QString();
    }
    const QString path = hostFolder + QStringLiteral("/libvorlixcore.so");
    // RTLD_NOW resolves the library's symbols here, so an unresolved function shows up as a load
    // error and not in the middle of a file. RTLD_LOCAL keeps its names from serving libraries
    // loaded later.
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
    // All six were looked up when the table was built; the message names the first one missing in
    // that order.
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

void ForgetKeyAndReleaseEngine() {
    keys::ForgetKey();
    DeallocateBuffers();
}

bool KeyIsText(const uint8_t *key, int32_t count) {
    return g_engine.key_is_text != nullptr && g_engine.key_is_text(key, count) == 1;
}

const QStringList &excluded_extensions() {
    static const QStringList list = {QStringLiteral("bat"), QStringLiteral("bin"),
                                     QStringLiteral("com"), QStringLiteral("dll"),
                                     QStringLiteral("drv"), QStringLiteral("exe"),
                                     QStringLiteral("ini"), QStringLiteral("ovl"),
                                     QStringLiteral("pif"), QStringLiteral("swp"),
                                     QStringLiteral("sys")};
    return list;
}

const QStringList &ProgramOwnFiles() {
    QStringList &files = OwnFiles();
    if (files.isEmpty()) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0) {
            // The running executable is asked for through /proc, so it is protected even when it
            // has been renamed and the fixed names below would miss it.
            files << files::FromHost(QString::fromUtf8(buffer, int(n)));
        }
        const QString folder = files::ProgramFolder() + QLatin1Char('/');
        for (const char *name : {"vorlix", "vorlix-cli", "libvorlixcore.so", "libfileutil.so",
                                 "libmd5util.so", "librandutil.so", "vorlix.dat"}) {
            files << files::FromHost(folder + QLatin1String(name));
        }
        // Entries without a drive form are dropped; an empty one would equal an empty path in
        // check_program_or_keyfile.
        files.removeAll(QString());
    }
    return files;
}

void SetProgramOwnFilesForTesting(const QStringList &drivePaths) {
    OwnFiles() = drivePaths;
}

namespace {

QString HeldKeyfile() {
    const keys::KeyState &k = keys::TheKey();
    // Only a key that came from a keyfile has a file to protect; for other sources the empty
    // result keeps CollectProtected from adding an entry.
    if (k.Source != keys::KeySource::Keyfile) {
        return QString();
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(k.KeyfilePath.data()),
                             qsizetype(k.KeyfilePath.size()));
}

// A file never to be replaced: its path and, when it exists, its identity.
struct Protected {
    QString path;
    int code = 0; // 1 a file of the program, 2 the held keyfile
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

std::vector<Protected> CollectProtected() {
    std::vector<Protected> all;
    const auto add = [&all](const QString &path, int code) {
        Protected p{path, code};
        // When no identity can be had, exists stays false and the entry can be matched by its text
        // alone.
        p.exists = files::FileIdentity(path, p.device, p.inode);
        all.push_back(p);
    };
    for (const QString &own : ProgramOwnFiles()) {
        add(own, 1);
    }
    if (const QString keyfile = HeldKeyfile(); !keyfile.isEmpty()) {
        add(keyfile, 2);
    }
    return all;
}

// Kept while a ProtectedFilesScope lives: neither the program nor the held
// key can change during a run.
int g_protectedScopes = 0;
std::vector<Protected> &KeptProtected() {
    static std::vector<Protected> kept;
    return kept;
}

} // namespace

ProtectedFilesScope::ProtectedFilesScope() {
    // Scopes may nest: the outermost collects the list and the inner ones only count. With two
    // alive, the count goes 1, 2, 1, 0, and the list is cleared at 0.
    if (g_protectedScopes++ == 0) {
        KeptProtected() = CollectProtected();
    }
}

ProtectedFilesScope::~ProtectedFilesScope() {
    if (--g_protectedScopes == 0) {
        KeptProtected().clear();
    }
}

// A path names a protected file by its text (letter case aside), or by the
// file it reaches, through a link or a second hard link as well.
int check_program_or_keyfile(const QString &path) {
    // Filled only when no scope is alive. It is declared outside the choice below because the
    // reference all then points to it for the rest of the function.
    std::vector<Protected> collected;
    const std::vector<Protected> &all =
        g_protectedScopes > 0 ? KeptProtected() : (collected = CollectProtected());
    for (const Protected &p : all) {
        // The text is compared first, as this works for a path with no file behind it yet, such as
        // an output still to be written.
        if (p.path.compare(path, Qt::CaseInsensitive) == 0) {
            return p.code;
        }
    }
    dev_t device = 0;
    ino_t inode = 0;
    if (!files::FileIdentity(path, device, inode)) {
        return 0;
    }
    // Device and inode together identify a file. The program's files were collected before the
    // keyfile, so a file that is both gives 1.
    for (const Protected &p : all) {
        if (p.exists && p.device == device && p.inode == inode) {
            return p.code;
        }
    }
    return 0;
}

int check_in_place_input(const QString &path) {
    if (const int r = check_program_or_keyfile(path)) {
        return r;
    }
    const QString extension = files::ExtensionOf(files::FileNameOf(path, false), true);
    // A name without an extension is never refused here.
    if (!extension.isEmpty() && excluded_extensions().contains(extension)) {
        return 7;
    }
    return 0;
}

int16_t process_file_with_engine(const QString &input, const QString &output, bool encrypting,
                                 bool inPlace, const EngineProgress &progress) {
    if (inPlace) {
        // Refusals come before anything reaches the engine, so a refused file is not opened by it.
        // They are positive (1, 2, 7), while the failures found below are negative.
        if (const int r = check_in_place_input(input)) {
            return int16_t(r);
        }
    }
    if (g_engine.encrypt_file == nullptr) {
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
    const QByteArray in = files::HostBytes(*inputHost);
    const QByteArray out = files::HostBytes(*outputHost);
    const int64_t total = files::FileLength(input);
    // The engine is given at least 0 as the length, while progress receives total as it was found.
    const int64_t length = std::max<int64_t>(0, total);
    return int16_t(OnWorker(
        [&] {
            InitialiseEngine(length);
            // The pointers into in and out stay valid during the call, since OnWorker returns only
            // after the job has ended.
            return encrypting ? g_engine.encrypt_file(in.constData(), out.constData())
                              : g_engine.decrypt_file(in.constData(), out.constData());
        },
        input, total, progress));
}

void SetVerifyRoomsForTesting(const QList<QByteArray> &hostFolders) {
    RoomsForTesting() = hostFolders;
}

void SetBeforeVerifyForTesting(std::function<void(const QString &)> hook) {
    BeforeVerify() = std::move(hook);
}

int VerifyInPlace(bool encrypting, const QString &input, const QString &temporary,
                  QString &note) {
    // Returns 0 when the check succeeds, 9 for a failed check of an encryption and 10 for one of a
    // decryption. When no check could be made, the result is 1 and note says why.
    const int failed = encrypting ? 9 : 10;
    const std::optional<QString> temporaryHost = files::ToHost(temporary);
    const std::optional<QString> inputHost = files::ToHost(input);
    if (!temporaryHost || !inputHost) {
        return failed;
    }
    if (BeforeVerify()) {
        BeforeVerify()(*temporaryHost);
    }
    // Memory-backed room: the user's runtime folder, else /dev/shm (the
    // checking folder made in it is the user's alone).
    QByteArray room;
    for (const QByteArray &candidate : VerifyRooms()) {
        struct stat st;
        struct statfs fs;
        constexpr long kTmpfsMagic = 0x01021994;
        // When encrypting, the check writes the decrypted content out again, so only a folder on
        // tmpfs is accepted; a candidate on a disk is passed over.
        if (!candidate.isEmpty() && ::stat(candidate.constData(), &st) == 0 &&
            S_ISDIR(st.st_mode) && ::statfs(candidate.constData(), &fs) == 0 &&
            long(fs.f_type) == kTmpfsMagic) {
            room = candidate;
            break;
        }
    }
    if (room.isEmpty()) {
        note = QStringLiteral("Not verified: no folder in memory to check it in.");
        return 1;
    }
    const int64_t inputLength = files::FileLength(input);
    const int64_t temporaryLength = files::FileLength(temporary);
    struct statvfs vfs;
    // Asks for the larger of the two lengths plus 16 MiB to spare: files of 100 and 101 MiB need
    // 117 MiB free. Doubles keep the product of blocks and block size from overflowing.
    if (::statvfs(room.constData(), &vfs) != 0 ||
        double(vfs.f_bavail) * double(vfs.f_frsize) <
            double(std::max(inputLength, temporaryLength)) + 16.0 * 1024 * 1024) {
        note = QStringLiteral("Not verified: the file is too large to be checked in memory.");
        return 1;
    }
    QByteArray folder = room + "/vorlix-verify-XXXXXX";
    // mkdtemp replaces the six X in the array itself, so folder holds the real name afterwards and
    // the paths below must be built after this call.
    if (::mkdtemp(folder.data()) == nullptr) {
        note = QStringLiteral("Not verified: no folder in memory to check it in.");
        return 1;
    }
    const QByteArray back = folder + "/back";
    const QByteArray made = files::HostBytes(*temporaryHost);
    // Runs the opposite operation on the temporary file. The total of -1 and the empty progress
    // mean that nothing is sampled or reported.
    const int32_t code = OnWorker(
        [&] {
            InitialiseEngine(temporaryLength);
            return encrypting ? g_engine.decrypt_file(made.constData(), back.constData())
                              : g_engine.encrypt_file(made.constData(), back.constData());
        },
        temporary, -1, {});
    // Stays false when the engine returns an error, so a check that could not be completed counts
    // as failed.
    bool same = false;
    if (code == 0 && encrypting) {
        // The encryption gives back the input, byte for byte.
        same = files::CompareHostFiles(*inputHost, QString::fromUtf8(back)) == -1;
    } else if (code == 0) {
        // The decryption encrypts back into records of the input's lengths:
        // with another key they come out otherwise. (The header filler may
        // differ between implementations, so the bytes are not compared.)
        struct stat again;
        same = ::stat(back.constData(), &again) == 0 && int64_t(again.st_size) == inputLength;
    }
    (void)safefile::remove_file(back.constData());
    ::rmdir(folder.constData()); // the private folder made above, empty again
    return same ? 0 : failed;
}

} // namespace vorlix::runner
