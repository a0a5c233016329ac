# One switch turns AddressSanitizer and UndefinedBehaviorSanitizer on for the
# whole tree, so the shared libraries and the programs that load them agree.
if(QUILLET_SANITIZE OR QUILLET_FUZZ)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
# The fuzz build gives every library libFuzzer's coverage instrumentation, so
# a fuzz target that links a browser library is guided through all of it.
if(QUILLET_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
