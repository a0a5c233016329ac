# The WebKit network cache record reader, built from its own sources so that
# all of it is instrumented. Run:
#   build/fuzz/bin/webkit_record_fuzzer -max_total_time=600 fuzz/corpus/webkit_record-work fuzz/corpus/webkit_record
add_executable(webkit_record_fuzzer
    webkit_record_fuzzer.cpp
    ${PROJECT_SOURCE_DIR}/platform/urlcache/byte_source.cpp
    ${PROJECT_SOURCE_DIR}/platform/urlcache/http_response_head.cpp
    ${PROJECT_SOURCE_DIR}/platform/urlcache/webkit/network_cache_record.cpp
)
target_include_directories(webkit_record_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/platform)
target_compile_options(webkit_record_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
target_link_options(webkit_record_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(webkit_record_fuzzer PRIVATE Qt6::Core quillet_warnings)
