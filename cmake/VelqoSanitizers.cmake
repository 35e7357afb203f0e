# One switch for AddressSanitizer with UndefinedBehaviorSanitizer, one for
# ThreadSanitizer (the two cannot share a build), applied to everything the
# build compiles (JUCE included) so that the runtime sees consistent
# instrumentation.
if(VELQO_SANITIZERS AND VELQO_THREAD_SANITIZER)
    message(FATAL_ERROR "VELQO_SANITIZERS and VELQO_THREAD_SANITIZER need builds of their own")
endif()

if(VELQO_SANITIZERS)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(VELQO_THREAD_SANITIZER)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# velqo_opengl_leak_checks(<FULL|OFF> <test>...)
#
# Mesa's GLX keeps state until the process ends in a driver it unloads first,
# so its leaks name no module the suppressions could match. FULL unwinds every
# allocation fully, which shows the GLX frames tools/lsan-suppressions.txt
# names (several times slower); OFF leaves the leak check out, for tests whose
# plug-ins allocate too much for that.
function(velqo_opengl_leak_checks mode)
    if(NOT VELQO_SANITIZERS)
        return()
    endif()
    if(mode STREQUAL "FULL")
        set(option "fast_unwind_on_malloc=0")
    else()
        set(option "detect_leaks=0")
    endif()
    set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::${option}")
endfunction()
