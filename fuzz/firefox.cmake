# The Firefox cache entry parser, built from its own sources so that all of it
# is instrumented. Run:
#   build/fuzz/bin/cache2_entry_fuzzer -max_total_time=600 fuzz/corpus/cache2-work fuzz/corpus/cache2
add_executable(cache2_entry_fuzzer
    cache2_entry_fuzzer.cpp
    ${PROJECT_SOURCE_DIR}/platform/urlcache/firefox/cache2_entry.cpp
    ${PROJECT_SOURCE_DIR}/platform/urlcache/firefox/cache2_key.cpp
    ${PROJECT_SOURCE_DIR}/platform/urlcache/firefox/lookup2_hash.cpp
)
target_include_directories(cache2_entry_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/platform)
target_compile_options(cache2_entry_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
target_link_options(cache2_entry_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(cache2_entry_fuzzer PRIVATE quillet_warnings)

# The INI reader behind profiles.ini. Run:
#   build/fuzz/bin/ini_file_fuzzer -max_total_time=600 fuzz/corpus/ini-work fuzz/corpus/ini
add_executable(ini_file_fuzzer
    ini_file_fuzzer.cpp
    ${PROJECT_SOURCE_DIR}/platform/urlcache/firefox/ini_file.cpp
)
target_include_directories(ini_file_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/platform)
target_compile_options(ini_file_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
target_link_options(ini_file_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(ini_file_fuzzer PRIVATE quillet_warnings)
