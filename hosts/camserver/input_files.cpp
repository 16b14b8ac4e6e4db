/*
 * Reads a file whole into a string after stat shows that it exists, is a regular file and is no
 * larger than the limit, and gives a short reason for each refusal.
 */
#include "input_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace camserver {

bool ReadInputFile(const std::string& path, size_t limit, std::string* content, std::string* why) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        *why = errno == ENOENT ? "no such file" : std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *why = "it is a folder";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {  // a pipe or a device could block or never end
        *why = "it is not a regular file";
        return false;
    }
    // Checked before opening, so an oversized file is never read.
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        *why = "it is larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        *why = std::strerror(errno);
        return false;
    }
    content->assign(static_cast<size_t>(st.st_size), '\0');
    const size_t got = std::fread(content->data(), 1, content->size(), file.get());
    if (std::ferror(file.get())) {
        *why = std::strerror(errno);
        return false;
    }
    // Trimmed to what fread returned, so a file that shrank after stat leaves no trailing zeros.
    content->resize(got);
    return true;
}

}  // namespace camserver
