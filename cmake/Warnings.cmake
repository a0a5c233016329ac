# Warnings are on for every target of ours and kept clean.
add_library(quillet_warnings INTERFACE)
target_compile_options(quillet_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
    -Wimplicit-fallthrough)
if(QUILLET_WERROR)
    target_compile_options(quillet_warnings INTERFACE -Werror)
endif()
