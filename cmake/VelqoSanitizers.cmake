# One switch for AddressSanitizer with UndefinedBehaviorSanitizer, applied to
# everything the build compiles (JUCE included) so that the runtime sees
# consistent instrumentation.
if(VELQO_SANITIZERS)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
