# AddressSanitizer and UndefinedBehaviorSanitizer over the client and its tests (the sanitizer tier
# of scripts/test). The fuzz targets bring their own sanitizers under clang, so they stay out.
option(VELMORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VELMORA_SANITIZE)
  set(velmora_sanitizers -fsanitize=address,undefined -fno-omit-frame-pointer)
  add_compile_options(${velmora_sanitizers})
  add_link_options(${velmora_sanitizers})
  # A plain variable: it wins over the option of the same name without touching the cache, so the
  # fuzz tier comes back when the sanitizers are turned off again.
  set(VELMORA_BUILD_FUZZ OFF)
endif()
