# Warning flags for our own code: JUCE's recommended set, with warnings as
# errors so that new ones cannot creep in. JUCE's own sources are compiled
# in velqo_juce without them, and its headers are included as system headers.
add_library(velqo_warnings INTERFACE)
target_link_libraries(velqo_warnings INTERFACE juce::juce_recommended_warning_flags)
target_compile_options(velqo_warnings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-Werror>)
