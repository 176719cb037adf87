/*
 * Keeps one temporary folder per process, made on first use and removed at exit, where each input
 * and the files it names are written; mounting it as storage lets readers open them by bare name.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "fuzz_support.h"
#include "storage/storage.h"

namespace {

// One folder per process, removed at exit.
struct FuzzFolder {
    std::string path;
    FuzzFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velk-fuzz-XXXXXX").string();
        // mkdtemp fills in the X's in place, so the pattern string becomes the folder's path.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& Folder() {
    static const FuzzFolder folder;
    return folder.path;
}

void WriteBytes(const std::string& path, const void* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Any failed open, short write or failed close aborts the run.
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
}

}  // namespace

const std::string& WriteFuzzFile(const uint8_t* data, std::size_t size, const char* extension) {
    // The path is fixed by the first call's extension.
    static const std::string path = Folder() + "/input." + extension;
    WriteBytes(path, data, size);
    return path;
}

void WriteFolderFile(const std::string& name, std::string_view bytes) {
    WriteBytes(Folder() + "/" + name, bytes.data(), bytes.size());
}

void MountFuzzFolder() {
    static const bool mounted = [] {
        InitStorage();
        AddDirectoryStorage(Folder(), false, true);
        return true;
    }();
    (void)mounted;
}
