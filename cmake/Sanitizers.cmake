# One switch turns AddressSanitizer and UndefinedBehaviorSanitizer on for the
# whole tree, so the shared libraries and the programs that load them agree.
if(QUILLET_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
