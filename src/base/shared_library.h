// A shared library opened by its soname the first time a call needs it,
// and the symbols looked up in it. The program links none of the libraries
// a start may not need (libarchive, liblzma, zlib, ncurses): each loader defines
// the library's calls under their own names and passes them on through
// one of these, so a start that meets no container, no MFI image and no
// terminal loads none of them.
#pragma once
#include <dlfcn.h>

#include <cstdio>

namespace dos {

// All zero until its first load, so that it costs a start nothing: no
// initialised data to map, no pointer for the loader to relocate.
class SharedLibrary {
 public:
  // Opens the library by its soname the first time, and there has find_all
  // look up what the loader needs with find(); the later times, whether
  // that worked. When find_all returns false the library is closed again
  // and counts as not there.
  template <typename FindAll>
  bool load(const char* soname, FindAll find_all) {
    if (tried_) return loaded_;
    tried_ = true;
    soname_ = soname;
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* e = dlerror();
      std::snprintf(error_, sizeof error_, "%s", e ? e : soname_);
      return false;
    }
    if (!find_all()) {
      dlclose(handle_);
      handle_ = nullptr;
      return false;
    }
    return loaded_ = true;
  }

  // The symbol of that name into slot (a function or object pointer);
  // false, saying so in error(), when the library has none.
  template <typename T>
  bool find(const char* name, T& slot) {
    slot = reinterpret_cast<T>(dlsym(handle_, name));
    if (!slot) std::snprintf(error_, sizeof error_, "%s has no %s", soname_, name);
    return slot != nullptr;
  }

  // Why the library could not be loaded, once a call asked for it; null
  // while it is loaded or has not been needed yet.
  const char* error() const { return tried_ && !loaded_ ? error_ : nullptr; }

 private:
  const char* soname_ = nullptr;
  void* handle_ = nullptr;
  bool tried_ = false, loaded_ = false;
  char error_[512] = {};
};

}  // namespace dos

// A loader lists its library's calls as an X-macro of entries
// X(result, name, parameters, arguments, result without the library).
// Passed to that list, these make a pointer for each call (in the loader's
// struct of calls) and look each up (in its find_all, into `calls`, from
// `library`, and-ing into `all`).
#define FJ_CALL_POINTER(ret, name, params, args, fallback) ret(*name) params = nullptr;
#define FJ_CALL_FIND(ret, name, params, args, fallback) all = all && library.find(#name, calls.name);
