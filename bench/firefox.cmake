quillet_add_bench(firefox_listing_bench
    SOURCES firefox_listing_bench.cpp
    LIBS quillet_platform quillet_firefox_writer SQLite::SQLite3)
