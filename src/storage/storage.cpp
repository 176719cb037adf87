/*
 * Keeps the ordered list of mounted containers (directories, packs and zips) that every lookup
 * searches front to back, plus the one writable directory that the log and saves use. InitStorage
 * records the start directory and resets the writable container. The Add functions mount
 * containers, either in front, taking priority over earlier mounts, or behind them.
 * ShutdownStorage drops them all. Lookups take the mutex shared and mounts take it exclusively,
 * while the log reaches the writable container through its atomic pointer alone.
 */
#include "storage/storage.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "core/log.h"
#include "core/out_of_memory.h"
#include "platform/linux/storage_linux.h"
#include "storage/file_system_container.h"
#include "storage/pack_container.h"
#include "storage/storage_path.h"
#include "storage/zip_container.h"

namespace {

constexpr const char* kLogFileName = "log.txt";

// Mounts take the lock exclusively; lookups share it. The log reaches the writable
// container without the lock (it may log while a lookup holds it), so that pointer is
// atomic and containers live until shutdown.
struct StorageState {
    std::shared_mutex mutex;
    std::vector<std::unique_ptr<StorageContainer>> containers;
    std::atomic<const FileSystemContainer*> writable{nullptr};
    std::unique_ptr<FileSystemContainer> startDirectoryContainer;
    std::string startDirectory;
    std::string userDataFolder;
};

// A function-local static is built on the first call, so its construction does not depend on the
// order in which other globals are initialized.
StorageState& State() {
    static StorageState state;
    return state;
}

// Empty until a writable container has been mounted.
std::string WritableLogPath() { return GetWritableContainer() ? GetWritablePath(kLogFileName) : std::string(); }

// A relative path resolves through Storage_GetFullPath, the same way the start directory does.
std::string AbsolutePath(const std::string& path) { return IsAbsolutePath(path) ? path : Storage_GetFullPath(path); }

void Insert(std::unique_ptr<StorageContainer> container, bool atFront) {
    StorageState& state = State();
    const std::unique_lock lock(state.mutex);
    // A container in front is searched first, so its files hide same-named files in containers
    // mounted before it.
    state.containers.insert(atFront ? state.containers.begin() : state.containers.end(), std::move(container));
}

}  // namespace

void InitStorage() {
    StorageState& state = State();
    state.startDirectory = Storage_GetFullPath("");
    // The user data folder is looked for only when a writable folder goes under it: a
    // portable game runs where HOME is unusable.
    state.userDataFolder.clear();
    // Reset here, and set again only by an AddDirectoryStorage call with writableAndCreate.
    state.writable = nullptr;
    auto start = std::make_unique<FileSystemContainer>();
    // When the start directory fails Init, no container is kept, and GetStartDirectoryContainer
    // then returns null.
    state.startDirectoryContainer = start->Init(state.startDirectory, false) ? std::move(start) : nullptr;
}

void ShutdownStorage() {
    StorageState& state = State();
    const std::unique_lock lock(state.mutex);
    // Cleared before the containers it points into are freed, because the log reads it without
    // taking the lock.
    state.writable = nullptr;
    state.containers.clear();
    state.startDirectoryContainer.reset();
}

bool AddDirectoryStorage(const std::string& path, bool writableAndCreate, bool atFront) {
    LogPrintf("Adding directory storage with path:%s", path.c_str());
    auto container = std::make_unique<FileSystemContainer>();
    if (!container->Init(AbsolutePath(path), writableAndCreate)) return false;
    // Taken before the move, since the unique_ptr is empty once Insert owns the container.
    const FileSystemContainer* added = container.get();
    Insert(std::move(container), atFront);
    if (!writableAndCreate) return true;
    // A later writable directory replaces an earlier one as the writable container, and both stay
    // mounted.
    State().writable = added;
    // The log lives in the writable container from now on.
    SetLogFileHooks({AppendToLogFile, RemoveLogFile, WritableLogPath});
    return true;
}

bool AddPackStorage(const std::string& path, const std::string& prefix, bool atFront) {
    LogPrintf("Adding pack storage with path:%s with prefix:%s", path.c_str(), prefix.c_str());
    auto container = std::make_unique<PackContainer>();
    // PackContainer::Init takes the prefix before the path, the reverse of ZipContainer::Init.
    if (!container->Init(prefix, AbsolutePath(path))) return false;
    Insert(std::move(container), atFront);
    return true;
}

bool AddZipStorage(const std::string& path, const std::string& prefix) {
    LogPrintf("Adding zip storage with path:%s with prefix:%s", path.c_str(), prefix.c_str());
    auto container = std::make_unique<ZipContainer>();
    if (!container->Init(AbsolutePath(path), kArchivePassword, prefix)) return false;
    // Zips always go behind every container mounted so far.
    Insert(std::move(container), false);
    return true;
}

std::string GetDefaultWriteFolder() {
    const std::string folder = NormalizePath(Storage_UserDataBase());
    // Only an absolute path is accepted; a relative one is reported through VELK_ERROR.
    if (folder.empty() || folder[0] != '/')
        VELK_ERROR("Storage: can't find the default place to write data: \"%s\" is not an absolute path (HOME "
                   "is relative)",
                   folder.c_str());
    MakeDirectories(folder);
    // MakeDirectories' result is not checked, so this check is what catches a folder that could
    // not be made.
    if (!Storage_IsDirectory(folder))
        VELK_ERROR("Storage: can't find the default place to write data: the folder %s can not be made",
                   folder.c_str());
    return folder;
}

bool AddWritableStorage(const std::string& name) {
    StorageState& state = State();
    state.userDataFolder = GetDefaultWriteFolder();
    // For name "mygame", the writable directory is the user data folder plus "/mygame", created if
    // missing and mounted behind the others.
    return AddDirectoryStorage(state.userDataFolder + "/" + name, true, false);
}

bool FileExists(const std::string& name, FileInfo* info) {
    StorageState& state = State();
    const std::shared_lock lock(state.mutex);
    FileInfo scratch;
    for (const auto& container : state.containers) {
        if (container->Stat(name, scratch)) {
            // info is filled only from the container that matched, so a miss leaves *info
            // untouched.
            if (info) *info = scratch;
            return true;
        }
    }
    return false;
}

int SearchFiles(const std::string& pattern, FileInfoMap& map, bool files, bool directories) {
    StorageState& state = State();
    const std::shared_lock lock(state.mutex);
    int count = 0;
    for (const auto& container : state.containers) count += container->List(pattern, map, files, directories);
    return count;
}

FileData LoadFile(const std::string& name, int32_t* size, bool required) {
    // Noted before the search, so a file that is never found is still noted.
    NoteFileLoaded(name.c_str());
    StorageState& state = State();
    {
        const std::shared_lock lock(state.mutex);
        for (const auto& container : state.containers)
            if (FileData data = container->LoadFile(name, size)) return data;
    }
    // A missing optional file returns null, while a missing required one is reported through
    // VELK_ERROR.
    if (required) VELK_ERROR("Storage: LoadFile - file not found: %s", name.c_str());
    return nullptr;
}

FileStream OpenFileDirectly(const std::string& name) {
    NoteFileLoaded(name.c_str());
    StorageState& state = State();
    {
        const std::shared_lock lock(state.mutex);
        for (const auto& container : state.containers) {
            // Only directory containers are tried, so a file that exists only inside a pack or zip
            // is not found here, even though LoadFile would find it.
            if (!container->IsFileSystem()) continue;
            if (FileStream file = static_cast<const FileSystemContainer&>(*container).OpenFile(name, false)) return file;
        }
    }
    VELK_ERROR("Storage: OpenFileDirectly - file not found: %s", name.c_str());
}

bool FileExistsDirectly(const std::string& name) {
    StorageState& state = State();
    const std::shared_lock lock(state.mutex);
    FileInfo info;
    for (const auto& container : state.containers)
        if (container->IsFileSystem() && container->Stat(name, info) && info.size >= 0) return true;
    return false;
}

std::string GetWritablePath(const std::string& name) {
    const FileSystemContainer* writable = State().writable;
    // With no writable container the name comes back as given, so "save.dat" stays "save.dat".
    // Otherwise Root() and the name are joined with nothing between them.
    return writable ? writable->Root() + name : name;
}

const FileSystemContainer* GetWritableContainer() { return State().writable; }

const FileSystemContainer* GetStartDirectoryContainer() { return State().startDirectoryContainer.get(); }

const std::string& GetStartDirectory() { return State().startDirectory; }

const std::string& GetUserDataFolder() { return State().userDataFolder; }

bool AppendToLogFile(const char* text, std::size_t size) {
    const FileSystemContainer* writable = State().writable;
    // Returns false while nothing writable is mounted; the atomic read lets this run even while a
    // lookup holds the mutex.
    if (!writable) return false;
    return writable->TrySave(kLogFileName, text, size, false, false, false).status ==
           FileSystemContainer::SaveStatus::Saved;
}

void RemoveLogFile() {
    if (const FileSystemContainer* writable = State().writable) writable->DeleteFile(kLogFileName);
}
