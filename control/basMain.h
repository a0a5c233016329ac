#pragma once
// The platform functions the control calls: the URL cache API, time
// conversion and formatting, 8-bit text length and copy, fixed memory blocks.

#include <ansi/ansi_code_page.h>
#include <ansi/ansi_string.h>
#include <fixed_block.h>
#include <last_error.h>
#include <urlcache/url_cache_api.h>
#include <wintime/file_time.h>
#include <wintime/time_format.h>
