/*
 * Loads a hardware module's shared library and hands back the record it exports. hw_get_module
 * works out the directory beside its own library and passes it to hw_get_module_from, which builds
 * the path, opens the file, looks up the record and lets check_record judge it. A failing step
 * returns through ErrorSink, which writes the message and passes the status on. The caller's
 * module pointer is set only on success, and the library then stays open.
 */
#include <hardware/hardware.h>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct ErrorSink {
    char* text;
    size_t size;

    // Fills the message and returns the status, so that each failing step
    // is one statement.
    __attribute__((format(printf, 3, 4))) int fail(int status, const char* fmt, ...) const {
        // A caller that wants no message may pass null or size 0 and still gets the status.
        if (text != nullptr && size > 0) {
            va_list args;
            va_start(args, fmt);
            vsnprintf(text, size, fmt, args);
            va_end(args);
        }
        return status;
    }
};

// Checks the record a module exports; 0 when it is the module for `id`.
int check_record(const ErrorSink& sink, const char* path, const hw_module_t* record,
                 const char* id) {
    if (record == nullptr) {
        return sink.fail(-ENOEXEC, "%s has no %s record", path, HAL_MODULE_INFO_SYM_AS_STR);
    }
    // The tag comes first: without it the bytes at id need not be a pointer to text.
    if (record->tag != HARDWARE_MODULE_TAG) {
        return sink.fail(-EINVAL, "%s: bad module tag 0x%08X, expected 0x%08X", path, record->tag,
                         HARDWARE_MODULE_TAG);
    }
    if (record->id == nullptr || strcmp(record->id, id) != 0) {
        return sink.fail(-EINVAL, "%s: module id is \"%s\", expected \"%s\"", path,
                         record->id ? record->id : "", id);
    }
    return 0;
}

}  // namespace

extern "C" int hw_get_module_from(const char* dir, const char* id,
                                  const struct hw_module_t** module, char* error,
                                  size_t error_size) {
    const ErrorSink sink{error, error_size};
    if (dir == nullptr || id == nullptr || module == nullptr) {
        return sink.fail(-EINVAL, "no module directory, id or result given");
    }
    char path[PATH_MAX];
    int length = snprintf(path, sizeof path, "%s/%s.default.so", dir, id);
    // snprintf returns the length it wanted, so a result equal to the buffer size already means a
    // cut path.
    if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
        return sink.fail(-ENAMETOOLONG, "module path for %s in %s is too long", id, dir);
    }
    // RTLD_NOW makes an unresolved symbol fail here, not at a later call; RTLD_LOCAL keeps a
    // module's HMI out of the symbol lookups of libraries loaded later.
    void* dso = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (dso == nullptr) {
        // dlopen tells why in text alone: a file that cannot be read has the
        // errno of that, one that can is no module dlopen can load.
        const char* why = dlerror();
        const int status = access(path, R_OK) != 0 ? -errno : -ENOEXEC;
        return sink.fail(status, "cannot load %s: %s", path, why);
    }

    auto* record = static_cast<hw_module_t*>(dlsym(dso, HAL_MODULE_INFO_SYM_AS_STR));
    // Any message is made before the dlclose below, because the record and its id text live in the
    // library.
    int status = check_record(sink, path, record, id);
    if (status != 0) {
        dlclose(dso);
        return status;
    }
    record->dso = dso;
    *module = record;
    return 0;
}

extern "C" int hw_get_module(const char* id, const struct hw_module_t** module, char* error,
                             size_t error_size) {
    const ErrorSink sink{error, error_size};
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&hw_get_module), &self) == 0 || self.dli_fname == nullptr) {
        return sink.fail(-ENOENT, "cannot find the module loader's own library");
    }
    // The library's own file, not a link to it nor a run path's "..".
    char library[PATH_MAX];
    if (realpath(self.dli_fname, library) == nullptr) {
        const int error_number = errno;
        return sink.fail(-error_number, "cannot find the module loader's own library %s: %s",
                         self.dli_fname, strerror(error_number));
    }
    const char* slash = strrchr(library, '/');
    char dir[PATH_MAX];
    // realpath gave an absolute path, so a slash is there to find: /opt/lib/libx.so gives
    // /opt/lib/hw.
    int length = snprintf(dir, sizeof dir, "%.*s/hw", static_cast<int>(slash - library), library);
    if (length < 0 || static_cast<size_t>(length) >= sizeof dir) {
        return sink.fail(-ENAMETOOLONG, "module directory beside %s is too long", library);
    }
    return hw_get_module_from(dir, id, module, error, error_size);
}
