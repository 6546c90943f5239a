#pragma once
// The table database of the store programs, over SQLite.
//
// The store programs were written against an embedded table database: sessions,
// databases that are folders of tables, table cursors with a current index, queries,
// record locks between the stations that share a folder over the network. This layer
// gives them the same model on SQLite, so the code above it reads like the
// programs' own.
//
// Files. A database is a folder; all its tables live in one SQLite file in it,
// `tablas.sqlite`, beside the lock sidecar `tablas.locks`. Opening never creates the
// file; creation is asked for (Database::Mode::OpenOrCreate), and then the layer makes
// the file itself, writable by the folder's group whatever the umask (stations of
// different users share a store folder through its group, the folder being setgid to
// it); SQLite gives its journal, log and shared-memory file the same modes, and the
// sidecar is made the same way. Neither SQLite's files (-journal, -wal, -shm) nor the
// sidecar are ever deleted by us. Nothing in this process opens the database file
// other than through SQLite (a POSIX lock would be dropped by closing a second
// descriptor). Settings: synchronous FULL, foreign keys off.
//
// Journal and waiting. When a database opens, statfs(2) of its folder decides the
// journal:
//   - a local file system: the write-ahead log (WAL). Readers read a snapshot and
//     never wait for writers, and a writer never waits for readers; writers take
//     turns.
//   - a network file system (NFS, SMB/CIFS, AFS, 9P, Ceph, FUSE, cluster file
//     systems): the rollback journal (DELETE), because WAL's shared memory cannot be
//     shared between machines. A writer's commit waits for the readers of the
//     moment, and readers wait while a writer commits.
// Every station must reach a folder the same way: a station that has the folder on
// its own disk keeps the file in its log, and a station reaching it over the network
// then cannot open it (it is told so) until that one has closed it.
// A lock another station holds is waited for by the connection's busy handler
// (Sqlite.h): a write (a statement that changes the file, BEGIN, COMMIT) gives up
// after the session's lock retries (15 x 100 ms = 1.5 s) with DatabaseBusy; a read
// or an open waits ten times as long (15 s), so that another station writing never
// makes it fail, and still ends. A write that is refused changes nothing: a commit
// that fails rolls its transaction back (see Transaction).
// Columns and stored forms. Each column's declaration keeps the field's type and
// size ("VARCHAR(16)", "CURRENCY", "CLOB(240)"), so a table can be compared with the
// data dictionary; the declarations are chosen so that SQLite's affinity keeps the
// stored form:
//   String(n)      text without trailing blanks (leading blanks kept), at most n
//                  characters (longer free text is cut); empty is NULL; the column's
//                  collation RTRIM makes every comparison ignore trailing blanks
//   Memo, FmtMemo  text as given; empty is NULL
//   Date, Time,    'YYYY-MM-DD', 'HH:MM:SS.zzz', 'YYYY-MM-DD HH:MM:SS.zzz', local
//   DateTime       time without zone; blank is NULL
//   Currency, BCD  INTEGER ten-thousandths (class Currency)
//   Boolean        INTEGER 0/1, NULL when never set (reads as false)
//   Smallint, Integer, Word, Largeint INTEGER; AutoInc the INTEGER PRIMARY KEY
//   Float REAL; Bytes, VarBytes, Blob, Graphic as blobs (empty is NULL)
// Types the engine refused (Desconocido, Cursor, ADT, ...) are refused at creation.
//
// Indexes. Every index is an SQLite index named "<table>$<options>$<name>" (the
// options as the dictionary writes them, "0" primary, "1" unique, "2" descending,
// "3" case-insensitive), so a table reports its indexes as they were defined.
// Case-insensitive indexes and searches use the collation TDB_NOCASE, registered on
// every connection: case-folded code points, accents kept (á = Á, ñ = Ñ, á ≠ a).
//
// Locks (LockService.h). Putting a row in edit is its lock: an OFD lock on the
// sidecar, per session; a row locked elsewhere fails with 10241 after the session's
// retries. A row posted, cancelled or deleted inside an open transaction keeps its
// lock until the transaction ends. An open table holds a shared lock on its name; an
// exclusive open, and empty, drop, rename, restructure, verify and repair, take it
// exclusively and fail with "table in use" while the table is open anywhere.
// InUseMarker answers "is this store in use by any station". No SQLite transaction is
// ever held open between calls: edits wait in memory, and post() writes in one short
// statement.
//
// Transactions (Database.h). Transaction, the one transaction class of the layer,
// is a scoped object: a multi-row or multi-table change commits as a whole or rolls
// back when the object goes out of scope; a commit that fails rolls back at once and
// throws, leaving no transaction open. Long walks (restructure, repair, copies of
// many rows) commit in batches.
//
// Values are always bound, never pasted into SQL: filters are Conditions
// (Condition.h), queries take parameters (Query.h).

#include "tabledb/Condition.h"
#include "tabledb/Currency.h"
#include "tabledb/Database.h"
#include "tabledb/Definitions.h"
#include "tabledb/Errors.h"
#include "tabledb/Field.h"
#include "tabledb/LockService.h"
#include "tabledb/Query.h"
#include "tabledb/Session.h"
#include "tabledb/Table.h"
