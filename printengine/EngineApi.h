// SPDX-License-Identifier: MIT
// The print engine's C interface: the data blocks a caller hands over, the signature of every
// export and the table through which a caller binds the exports by their ordinal numbers.
#ifndef MORVAX_PRINTENGINE_ENGINEAPI_H
#define MORVAX_PRINTENGINE_ENGINEAPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Blocks. Integers are 16-bit little-endian; text fields hold NUL-terminated 8-bit text
   (UTF-8 here) and the bytes after the terminator are not read. Every block starts with its
   own size, which the engine checks. */
#pragma pack(push, 1)

/* Where the data of a table of a report lives: the full path of the database file. */
typedef struct MpeTableLocation {
    uint16_t structSize; /* MPE_TABLE_LOCATION_SIZE */
    char location[256];
} MpeTableLocation;

/* How to log on to the database of a table. The engine reads `database` (the file, which
   must name the same file as the table's location when both are given) and `password`;
   `server` and `user` are kept empty. */
typedef struct MpeTableLogOn {
    uint16_t structSize; /* MPE_TABLE_LOGON_SIZE */
    char server[128];
    char database[128];
    char user[128];
    char password[128];
} MpeTableLogOn;

/* Filled by the engine (ordinal 1002): the name of a sub-report, where it is printed
   (0: after the report's own table, 1: before it) and how many tables it reads. */
typedef struct MpeSubreportInfo {
    uint16_t structSize; /* MPE_SUBREPORT_INFO_SIZE, set by the caller */
    char name[128];
    int16_t placement;
    int16_t tableCount;
} MpeSubreportInfo;

/* The report window's features, thirteen 16-bit fields; 1 switches a feature on. */
typedef struct MpeWindowOptions {
    uint16_t structSize;    /*  1: MPE_WINDOW_OPTIONS_SIZE */
    int16_t groupList;      /*  2: a side list of the report's groups, to jump to one */
    int16_t actualSize;     /*  3: open at 100 % instead of fitting the page width */
    int16_t printButton;    /*  4: "Imprimir" */
    int16_t reserved5;      /*  5: not used, 0 */
    int16_t exportButtons;  /*  6: "Exportar PDF" and "Exportar CSV" */
    int16_t zoomControl;    /*  7: the zoom choice */
    int16_t pageNavigation; /*  8: previous / next page */
    int16_t closeButton;    /*  9: "Cerrar" */
    int16_t printAtOnce;    /* 10: open the print dialog as soon as the window shows */
    int16_t reserved11;     /* 11: not used, 0 */
    int16_t statusBar;      /* 12: the page counter at the bottom */
    int16_t reserved13;     /* 13: not used, 0 */
} MpeWindowOptions;

#pragma pack(pop)

#define MPE_TABLE_LOCATION_SIZE 258
#define MPE_TABLE_LOGON_SIZE 514
#define MPE_SUBREPORT_INFO_SIZE 134
#define MPE_WINDOW_OPTIONS_SIZE 26

/* Scope argument of ordinals 1000 and 1001: the sub-reports of the whole report. */
#define MPE_SCOPE_REPORT 1000

/* Window style bits of ordinal 17. */
#define MPE_STYLE_MAXIMIZED 0x01000000u
#define MPE_STYLE_CAPTION 0x00C00000u
#define MPE_STYLE_SYSTEM_MENU 0x00080000u
#define MPE_STYLE_MINIMIZE_BOX 0x00020000u
#define MPE_STYLE_MAXIMIZE_BOX 0x00010000u
#define MPE_STYLE_SIZING_BORDER 0x00040000u

/* Ordinals. */
enum {
    MPE_ORD_OPEN_ENGINE = 6,
    MPE_ORD_CLOSE_ENGINE = 7,
    MPE_ORD_OPEN_JOB = 9,
    MPE_ORD_CLOSE_JOB = 10,
    MPE_ORD_START_JOB = 11,
    MPE_ORD_OUTPUT_TO_WINDOW = 17,
    MPE_ORD_SET_TABLE_LOGON = 58,
    MPE_ORD_SET_TABLE_LOCATION = 60,
    MPE_ORD_SHOW_WINDOW = 98,
    MPE_ORD_COUNT_SUBREPORTS = 1000,
    MPE_ORD_SUBREPORT_HANDLE = 1001,
    MPE_ORD_DESCRIBE_SUBREPORT = 1002,
    MPE_ORD_OPEN_SUBREPORT = 1004,
    MPE_ORD_CLOSE_SUBREPORT = 1005,
    MPE_ORD_SET_WINDOW_OPTIONS = 1133
};

/* Signatures. A job is a 16-bit number, never 0 while open. Unless said otherwise a result
   of 0 means the call failed; no export throws or aborts. */

/* 6: prepares the engine; non-zero when it is ready. */
typedef int16_t (*MpeOpenEngineFn)(void);
/* 7: closes every job still open and releases the engine. Open windows stay. */
typedef void (*MpeCloseEngineFn)(void);
/* 9: reads a report-definition file; the new job's number, 0 when the file is missing,
   unreadable or not a valid definition. */
typedef int16_t (*MpeOpenJobFn)(const char* reportPath);
/* 10: closes a job with all the sub-report jobs opened from it. */
typedef int16_t (*MpeCloseJobFn)(int16_t job);
/* 11: reads the data, lays the report out and sends it to the job's output; `wait` 1 returns
   once the output is complete (the engine has no other mode). Non-zero: shown. */
typedef int16_t (*MpeStartJobFn)(int16_t job, int16_t wait);
/* 17: the job's output goes to a new top-level window with this caption and style; the
   geometry is the window's size when it is neither maximised nor a parent's child. */
typedef int16_t (*MpeOutputToWindowFn)(int16_t job, const char* title, int32_t left, int32_t top,
                                       int32_t width, int32_t height, uint32_t style,
                                       uintptr_t parentWindow);
/* 58: log-on data of a table; `propagate` 1 also gives it to the job's sub-reports that
   have none of their own. */
typedef int16_t (*MpeSetTableLogOnFn)(int16_t job, int16_t table, const MpeTableLogOn* logOn,
                                      int16_t propagate);
/* 60: location of a table. */
typedef int16_t (*MpeSetTableLocationFn)(int16_t job, int16_t table,
                                         const MpeTableLocation* location);
/* 98: after a successful start, brings the job's window to the front; `activate` 1 also
   gives it the keyboard focus. From then on the window lives on without the job. */
typedef int16_t (*MpeShowWindowFn)(int16_t job, int16_t activate);
/* 1000: number of sub-reports of the job (scope MPE_SCOPE_REPORT); -1 for an unknown job. */
typedef int16_t (*MpeCountSubreportsFn)(int16_t job, int16_t scope);
/* 1001: a handle on the index-th sub-report (0-based); 0 when there is none. */
typedef int32_t (*MpeSubreportHandleFn)(int16_t job, int16_t scope, int16_t index);
/* 1002: fills `info` for the sub-report behind `handle`. */
typedef int16_t (*MpeDescribeSubreportFn)(int16_t job, int32_t handle, MpeSubreportInfo* info);
/* 1004: opens the named sub-report of a job as a job of its own. */
typedef int16_t (*MpeOpenSubreportFn)(int16_t job, const char* name);
/* 1005: closes a sub-report job (0 for a job that is not a sub-report). */
typedef int16_t (*MpeCloseSubreportFn)(int16_t job);
/* 1133: the features of the job's report window. */
typedef int16_t (*MpeSetWindowOptionsFn)(int16_t job, const MpeWindowOptions* options);

/* The export table: each entry pairs an ordinal with its function, to be cast to the
   signature above that the ordinal names. */
typedef void (*MpeFunction)(void);
typedef struct MpeExport {
    uint16_t ordinal;
    MpeFunction function;
} MpeExport;

/* The engine's exports in ascending ordinal order; `*count` receives their number. The table
   lives as long as the program. */
const MpeExport* mpe_exports(size_t* count);

#ifdef __cplusplus
}

#include <bit>
// The blocks are read as native integers, which are the little-endian ones of the interface.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(MpeTableLocation) == MPE_TABLE_LOCATION_SIZE);
static_assert(offsetof(MpeTableLocation, location) == 2);
static_assert(sizeof(MpeTableLogOn) == MPE_TABLE_LOGON_SIZE);
static_assert(offsetof(MpeTableLogOn, server) == 2);
static_assert(offsetof(MpeTableLogOn, database) == 130);
static_assert(offsetof(MpeTableLogOn, user) == 258);
static_assert(offsetof(MpeTableLogOn, password) == 386);
static_assert(sizeof(MpeSubreportInfo) == MPE_SUBREPORT_INFO_SIZE);
static_assert(offsetof(MpeSubreportInfo, name) == 2);
static_assert(offsetof(MpeSubreportInfo, placement) == 130);
static_assert(offsetof(MpeSubreportInfo, tableCount) == 132);
static_assert(sizeof(MpeWindowOptions) == MPE_WINDOW_OPTIONS_SIZE);
static_assert(offsetof(MpeWindowOptions, groupList) == 2);
static_assert(offsetof(MpeWindowOptions, actualSize) == 4);
static_assert(offsetof(MpeWindowOptions, printButton) == 6);
static_assert(offsetof(MpeWindowOptions, exportButtons) == 10);
static_assert(offsetof(MpeWindowOptions, closeButton) == 16);
static_assert(offsetof(MpeWindowOptions, statusBar) == 22);
static_assert(offsetof(MpeWindowOptions, reserved13) == 24);
#endif

#endif /* MORVAX_PRINTENGINE_ENGINEAPI_H */
