/*
 * Keeps the registry in one SQLite file whose path comes from the environment. Keys form a tree in
 * `keys`, linked by parent id, and values live in `vals` under their key's id. Each public call
 * runs through Transaction, which takes the Store mutex and calls Ready to open or reopen the
 * connection. It then runs the body between BEGIN and COMMIT, and turns a thrown Failure into a
 * rollback plus a message from Fail. Reading a registry whose file is absent uses an empty
 * in-memory database, so the file is created only by the first write.
 */
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "registry/registry.h"
#include "registry/store.h"

namespace qplatform {

// QUELIX_REGISTRY wins when it is set and non-empty; otherwise XDG_CONFIG_HOME is the base, then
// $HOME/.config, then ./.config. Example: HOME=/home/u with no XDG_CONFIG_HOME gives
// /home/u/.config/quelix/registry.db.
std::string RegistryPath() {
    const char* env = getenv("QUELIX_REGISTRY");
    if (env && *env) return env;
    std::string base;
    const char* xdg = getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/quelix/registry.db";
}

namespace reg {
namespace {

// The single connection state shared by every registry call in the process; callers lock `mutex`
// before touching any other field.
struct Store {
    std::mutex mutex;
    sqlite3* db = nullptr;
    bool empty = false;  // db is an empty registry in memory: the file does not exist (yet)
    std::string path;
    // The process that opened `db`; a different getpid() later means the handle came through fork.
    pid_t pid = 0;
    // Cleared only when a connection opens, so it can still hold an older message after later
    // calls succeed.
    std::string last_error;
    std::set<std::string> reported;  // files whose failure went to stderr already
    std::vector<sqlite3*> inherited;  // handles a parent opened: kept, never used or closed
};

Store& S() {
    static Store* s = new Store;  // lives to the end: registry calls may run in static destructors
    return *s;
}

// The root is id 0 and has no row: top-level keys have parent 0, and values stored with key 0
// belong to the root. NOCASE makes lookups and UNIQUE(parent, name) ignore ASCII case, so "Foo"
// and "foo" are one key.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL, data BLOB, PRIMARY KEY(key, name));";

// Cuts the path at each '/' and creates that prefix, ignoring errors such as an existing
// directory. It starts at index 1 so a leading '/' gives no empty name. Example: "/a/b/r.db"
// creates "/a", then "/a/b".
void MakeParentDirs(const std::string& path) {
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
}

// Returns `code` unchanged, so callers can write `return Fail(...)`. stderr gets each distinct
// path-and-message pair only once per process.
LONG Fail(Store& s, LONG code, const std::string& what) {
    s.last_error = "registry file " + s.path + ": " + what;
    if (s.reported.insert(s.path + what).second) fprintf(stderr, "quelix: %s\n", s.last_error.c_str());
    return code;
}

void CloseDb(Store& s) {
    // A handle inherited through fork is the parent's: closing it here would undo the parent's
    // locks, so it is set aside (still held, so that it is not taken for a leak).
    if (s.db && s.pid == getpid())
        sqlite3_close_v2(s.db);
    else if (s.db)
        s.inherited.push_back(s.db);
    // Clearing `empty` lets the next Ready decide afresh between file and memory.
    s.db = nullptr;
    s.empty = false;
}

// The last connection's close folds the write-ahead log into the file and removes the
// -wal and -shm files, which would otherwise stay beside it after every run.
void CloseAtExit() {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    CloseDb(s);
}

// Opens (or re-opens, when the environment names another file) the store; caller holds the
// mutex. A read of a registry whose file does not exist reads an empty one in memory rather
// than creating the file; the first write creates it.
LONG Ready(Store& s, bool write) {
    // A changed path or a fork (pid differs) drops the current connection and opens again.
    std::string path = RegistryPath();
    if (s.db && (path != s.path || s.pid != getpid())) CloseDb(s);
    bool existed = access(path.c_str(), F_OK) == 0;
    // The in-memory empty registry is given up once a write needs the real file, or once another
    // process has created the file.
    if (s.db && s.empty && (write || existed)) CloseDb(s);
    if (s.db) return ERROR_SUCCESS;
    static std::once_flag closing;
    // Registered before the first open, once per process, so an open connection is always closed
    // at exit.
    std::call_once(closing, [] { atexit(CloseAtExit); });
    s.path = path;
    s.pid = getpid();
    s.empty = !write && !existed;
    // Only a write creates directories; a read of a missing file leaves the disk untouched.
    if (!existed && write) MakeParentDirs(path);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(s.empty ? ":memory:" : path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return Fail(s, ERROR_CANTOPEN, "cannot be opened: " + msg);
    }
    // Waits up to 10000 ms for another process's lock before a statement fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10000);
    char* err = nullptr;
    // Reading the schema first tells a damaged file from a good one before anything is written.
    rc = sqlite3_exec(db, "PRAGMA schema_version;", nullptr, nullptr, &err);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, &err);
    // Also runs on the in-memory database, so reads of a missing registry find empty tables rather
    // than errors.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        sqlite3_close_v2(db);
        // A damaged file is reported but neither kept open nor changed; s.db stays null, so the
        // next call tries again.
        bool damaged = rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
        return Fail(s, ERROR_BADDB, damaged ? "is not a registry database (left as it is): " + msg
                                            : "cannot be used: " + msg);
    }
    s.db = db;
    s.last_error.clear();
    return ERROR_SUCCESS;
}

// Owns one prepared statement. If preparing fails, st_ stays null: ok() is false and Step returns
// SQLITE_ERROR, which Check turns into a Failure.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return st_ != nullptr; }
    Stmt& Bind(int i, sqlite3_int64 v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Stmt& Bind(int i, const std::string& v) {
        // The explicit byte length keeps embedded NUL bytes, and SQLITE_TRANSIENT makes SQLite
        // copy the bytes, so temporaries can be bound.
        sqlite3_bind_text(st_, i, v.data(), (int)v.size(), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& BindBlob(int i, const std::string& v) {
        sqlite3_bind_blob(st_, i, v.data(), (int)v.size(), SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return st_ ? sqlite3_step(st_) : SQLITE_ERROR; }
    sqlite3_int64 Int(int c) { return sqlite3_column_int64(st_, c); }
    // Reads the column as a blob, so text and blob columns both come back byte for byte; a NULL
    // column gives an empty string.
    std::string Text(int c) {
        const void* p = sqlite3_column_blob(st_, c);
        return p ? std::string(static_cast<const char*>(p), (size_t)sqlite3_column_bytes(st_, c)) : std::string();
    }

private:
    sqlite3_stmt* st_ = nullptr;
};

// Thrown out of a transaction body to roll back; Transaction reports it with `code`.
struct Failure {
    LONG code;
};

// One transaction around `body`; a SQLite failure inside becomes a registry error.
template <class Body>
LONG Transaction(bool write, Body body) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    LONG r = Ready(s, write);
    if (r != ERROR_SUCCESS) return r;
    // A write begins IMMEDIATE, taking the write lock at once, so a busy database fails here
    // (after the busy timeout) and not partway through the body.
    if (sqlite3_exec(s.db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail(s, write ? ERROR_CANTWRITE : ERROR_CANTREAD, sqlite3_errmsg(s.db));
    try {
        r = body(s.db);
    } catch (const Failure& f) {
        sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return Fail(s, f.code, sqlite3_errmsg(s.db));
    }
    // Ordinary results such as "not found" roll back without Fail, so they never reach stderr or
    // last_error.
    if (r != ERROR_SUCCESS) {
        sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return r;
    }
    if (sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Read before ROLLBACK, which would replace the message.
        std::string msg = sqlite3_errmsg(s.db);
        sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return Fail(s, ERROR_CANTWRITE, msg);
    }
    return ERROR_SUCCESS;
}

// SQLITE_ROW and SQLITE_DONE are success; any other code, SQLITE_BUSY included, throws with
// `code`, which is CANTWRITE unless a read passes CANTREAD.
void Check(int rc, LONG code = ERROR_CANTWRITE) {
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw Failure{code};
}

// An empty path yields no parts (the root); otherwise parts are split at '\' and empty ones are
// kept. Example: "A\" gives "A" then "", because `start <= size` allows one last empty part.
std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size() && !path.empty()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The key's id (0 for the root), or -1 when some level is missing.
sqlite3_int64 Find(sqlite3* db, const std::string& path) {
    // Resolves one level per part, starting from the root id 0.
    sqlite3_int64 id = 0;
    for (const std::string& part : Split(path)) {
        Stmt q(db, "SELECT id FROM keys WHERE parent=? AND name=?");
        if (!q.ok()) throw Failure{ERROR_CANTREAD};
        q.Bind(1, id).Bind(2, part);
        int rc = q.Step();
        Check(rc, ERROR_CANTREAD);
        if (rc != SQLITE_ROW) return -1;
        id = q.Int(0);
    }
    return id;
}

}  // namespace

// Walks the path like Find, inserting each missing level and using its new rowid as the next
// parent. Example: "A\B" with only A present reuses A's id and inserts B, so *created is true. An
// existing key, or "", gives false.
LONG CreateKey(const std::string& path, bool* created) {
    return Transaction(true, [&](sqlite3* db) {
        sqlite3_int64 id = 0;
        bool made = false;
        for (const std::string& part : Split(path)) {
            Stmt q(db, "SELECT id FROM keys WHERE parent=? AND name=?");
            q.Bind(1, id).Bind(2, part);
            int rc = q.Step();
            Check(rc, ERROR_CANTREAD);
            if (rc == SQLITE_ROW) {
                id = q.Int(0);
                continue;
            }
            Stmt ins(db, "INSERT INTO keys(parent, name) VALUES(?, ?)");
            ins.Bind(1, id).Bind(2, part);
            Check(ins.Step());
            id = sqlite3_last_insert_rowid(db);
            made = true;
        }
        if (created) *created = made;
        return ERROR_SUCCESS;
    });
}

// Only checks existence in a read transaction; no handle or state is kept.
LONG OpenKey(const std::string& path) {
    return Transaction(false, [&](sqlite3* db) { return Find(db, path) < 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS; });
}

// INSERT OR REPLACE overwrites a value with the same name under the key, names compared without
// case. `type` is stored as an integer and `data` as a blob.
LONG SetValue(const std::string& path, const std::string& name, DWORD type, const std::string& data) {
    return Transaction(true, [&](sqlite3* db) {
        sqlite3_int64 id = Find(db, path);
        if (id < 0) return ERROR_BADKEY;  // the key went away while open
        Stmt q(db, "INSERT OR REPLACE INTO vals(key, name, type, data) VALUES(?, ?, ?, ?)");
        q.Bind(1, id).Bind(2, name).Bind(3, (sqlite3_int64)type).BindBlob(4, data);
        Check(q.Step());
        return ERROR_SUCCESS;
    });
}

// A missing key gives ERROR_BADKEY and a missing value ERROR_FILE_NOT_FOUND; *type and *data are
// written only on success.
LONG QueryValue(const std::string& path, const std::string& name, DWORD* type, std::string* data) {
    return Transaction(false, [&](sqlite3* db) {
        sqlite3_int64 id = Find(db, path);
        if (id < 0) return ERROR_BADKEY;
        Stmt q(db, "SELECT type, data FROM vals WHERE key=? AND name=?");
        q.Bind(1, id).Bind(2, name);
        int rc = q.Step();
        Check(rc, ERROR_CANTREAD);
        if (rc != SQLITE_ROW) return ERROR_FILE_NOT_FOUND;
        *type = (DWORD)q.Int(0);
        *data = q.Text(1);
        return ERROR_SUCCESS;
    });
}

LONG DeleteValue(const std::string& path, const std::string& name) {
    return Transaction(true, [&](sqlite3* db) {
        sqlite3_int64 id = Find(db, path);
        if (id < 0) return ERROR_BADKEY;
        Stmt q(db, "DELETE FROM vals WHERE key=? AND name=?");
        q.Bind(1, id).Bind(2, name);
        Check(q.Step());
        // sqlite3_changes counts the rows this DELETE removed; 0 means the value was not there.
        return sqlite3_changes(db) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// Without `tree`, any child makes the call fail with ERROR_ACCESS_DENIED. Otherwise the recursive
// query collects the key and every descendant, and their values are deleted before the keys.
LONG DeleteKey(const std::string& path, bool tree) {
    return Transaction(true, [&](sqlite3* db) {
        sqlite3_int64 id = Find(db, path);
        if (id < 0) return ERROR_FILE_NOT_FOUND;
        if (!tree) {
            Stmt q(db, "SELECT 1 FROM keys WHERE parent=? LIMIT 1");
            q.Bind(1, id);
            int rc = q.Step();
            Check(rc, ERROR_CANTREAD);
            if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
        }
        const char* sub = "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent=sub.id) ";
        // For the root, `key<>0` keeps the root's own values. Example: DeleteKey("", true) removes
        // every key and their values, but the root's values stay.
        Stmt dv(db, (std::string(sub) + "DELETE FROM vals WHERE key IN sub" + (id == 0 ? " AND key<>0" : "")).c_str());
        dv.Bind(1, id);
        Check(dv.Step());
        Stmt dk(db, (std::string(sub) + "DELETE FROM keys WHERE id IN sub").c_str());
        dk.Bind(1, id);
        Check(dk.Step());
        return ERROR_SUCCESS;
    });
}

LONG EnumKeys(const std::string& path, std::vector<std::string>* names) {
    return Transaction(false, [&](sqlite3* db) {
        sqlite3_int64 id = Find(db, path);
        if (id < 0) return ERROR_BADKEY;
        // The order follows the column's NOCASE collation, so names sort without regard to ASCII
        // case.
        Stmt q(db, "SELECT name FROM keys WHERE parent=? ORDER BY name");
        q.Bind(1, id);
        names->clear();
        int rc;
        while ((rc = q.Step()) == SQLITE_ROW) names->push_back(q.Text(0));
        Check(rc, ERROR_CANTREAD);
        return ERROR_SUCCESS;
    });
}

}  // namespace reg

// The most recent Fail message, or an empty string if none has occurred since the last connection
// opened.
std::string RegistryLastError() {
    auto& s = reg::S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.last_error;
}

}  // namespace qplatform
