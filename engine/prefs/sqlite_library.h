// SQLite's functions as the stored settings and the analytics queue call them, without
// their prefix: sqlite::step is sqlite3_step. The library is loaded by the first store
// or queue opened on a file, so a session on memory stores (--fresh, tests) never maps
// it. Native builds only; the browser keeps settings in local storage.
#pragma once

#include <string>

#include <sqlite3.h>

// clang-format off
#define CROWNRUN_SQLITE_FUNCTIONS(X) \
    X(bind_int) \
    X(bind_int64) \
    X(bind_text64) \
    X(busy_timeout) \
    X(clear_bindings) \
    X(close_v2) \
    X(column_bytes) \
    X(column_int) \
    X(column_int64) \
    X(column_text) \
    X(column_type) \
    X(db_config) \
    X(db_readonly) \
    X(errmsg) \
    X(errstr) \
    X(exec) \
    X(extended_errcode) \
    X(extended_result_codes) \
    X(finalize) \
    X(open_v2) \
    X(prepare_v2) \
    X(reset) \
    X(step) \
    X(wal_checkpoint_v2)
// clang-format on

namespace engine::sqlite {

#define CROWNRUN_DECLARE_SQLITE_FUNCTION(name) extern decltype(&::sqlite3_##name) name;
CROWNRUN_SQLITE_FUNCTIONS(CROWNRUN_DECLARE_SQLITE_FUNCTION)
#undef CROWNRUN_DECLARE_SQLITE_FUNCTION

/// Makes the functions callable (loads libsqlite3 the first time); false with the reason
/// in `error`.
[[nodiscard]] bool Load(std::string& error);

}  // namespace engine::sqlite
