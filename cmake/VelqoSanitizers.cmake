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
