# AddressSanitizer and UndefinedBehaviorSanitizer over the client and its tests (the sanitizer tier
# of scripts/test). The fuzz targets bring their own sanitizers under clang, so they stay out.
option(VELMORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VELMORA_SANITIZE)
  # Not in what the engine loads into its own page processes (the extension, a module): those
  # processes are the engine's, built without the sanitizers, and AddressSanitizer refuses to start
  # in a process whose first library it is not, which ends every page process.
  set(velmora_sanitizers
      "$<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>:-fsanitize=address,undefined;-fno-omit-frame-pointer>")
  add_compile_options("${velmora_sanitizers}")
  add_link_options("${velmora_sanitizers}")
  # A plain variable: it wins over the option of the same name without touching the cache, so the
  # fuzz tier comes back when the sanitizers are turned off again.
  set(VELMORA_BUILD_FUZZ OFF)
endif()
