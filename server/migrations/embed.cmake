# Turns the migration files into string literals compiled into the server,
# so a server needs no folder of SQL beside it to open a database:
#   cmake -DMIGRATIONS=<server/migrations> -DOUTPUT=<file.cpp> -P embed.cmake
#
# Migration N of a back end is its own NNNN_*.sql file followed by
# shared/NNNN_*.sql (statements both back ends run alike), under the same
# name; either may be missing, not both. Numbers start at 1 and have no
# gaps.
set(_backends sqlite postgres)
set(_delimiter "korvane_sql")

function(_migration_files folder out_versions)
  file(GLOB _files RELATIVE "${MIGRATIONS}/${folder}" "${MIGRATIONS}/${folder}/*")
  set(_versions "")
  foreach(_name IN LISTS _files)
    if(NOT _name MATCHES "^([0-9][0-9][0-9][0-9])_[a-z0-9_]+\\.sql$")
      message(FATAL_ERROR "${MIGRATIONS}/${folder}/${_name}: a migration is named NNNN_words.sql "
        "(four digits, then lower-case words joined by _)")
    endif()
    math(EXPR _v "${CMAKE_MATCH_1}")
    if(DEFINED _file_${folder}_${_v})
      message(FATAL_ERROR "${MIGRATIONS}/${folder}: two migrations numbered ${_v}: "
        "${_file_${folder}_${_v}} and ${_name}")
    endif()
    set(_file_${folder}_${_v} "${_name}")
    set(_file_${folder}_${_v} "${_name}" PARENT_SCOPE)
    list(APPEND _versions ${_v})
  endforeach()
  set(${out_versions} "${_versions}" PARENT_SCOPE)
endfunction()

_migration_files(shared _shared_versions)
set(_out "// Made by server/migrations/embed.cmake from server/migrations/*/*.sql.\n")
string(APPEND _out "#include \"migrations.h\"\n\nnamespace korvane_server {\nnamespace {\n\n")
foreach(_backend IN LISTS _backends)
  _migration_files(${_backend} _versions)
  set(_last 0)
  foreach(_v IN LISTS _versions _shared_versions)
    if(_v GREATER _last)
      set(_last ${_v})
    endif()
  endforeach()
  if(_last EQUAL 0)
    message(FATAL_ERROR "${MIGRATIONS}: no migrations for ${_backend}")
  endif()
  string(APPEND _out "const Migration k_${_backend}[] = {\n")
  foreach(_v RANGE 1 ${_last})
    set(_parts "")
    set(_names "")
    foreach(_folder ${_backend} shared)
      if(DEFINED _file_${_folder}_${_v})
        file(READ "${MIGRATIONS}/${_folder}/${_file_${_folder}_${_v}}" _sql)
        string(FIND "${_sql}" ")${_delimiter}\"" _clash)
        if(NOT _clash EQUAL -1)
          message(FATAL_ERROR "${MIGRATIONS}/${_folder}/${_file_${_folder}_${_v}} holds "
            "\")${_delimiter}\"\", which ends the literal it is embedded in")
        endif()
        string(APPEND _parts "     R\"${_delimiter}(${_sql}\n)${_delimiter}\"\n")
        string(APPEND _names " ${_folder}/${_file_${_folder}_${_v}}")
      endif()
    endforeach()
    # One number is one change: files of one number under different names
    # are two changes that took the same number, and would be joined.
    if(DEFINED _file_${_backend}_${_v} AND DEFINED _file_shared_${_v})
      if(NOT _file_${_backend}_${_v} STREQUAL _file_shared_${_v})
        message(FATAL_ERROR "${MIGRATIONS}: migration ${_v} is ${_backend}/"
          "${_file_${_backend}_${_v}} and shared/${_file_shared_${_v}}; files of one number "
          "share one name (two changes took the same number: give the later one the next)")
      endif()
    endif()
    if(_parts STREQUAL "")
      message(FATAL_ERROR "${MIGRATIONS}: migration ${_v} is missing for ${_backend} (neither "
        "${_backend}/ nor shared/ has one), but a later one exists; numbers have no gaps")
    endif()
    string(STRIP "${_names}" _names)
    string(APPEND _out "    {${_v}, \"${_names}\",\n${_parts}    },\n")
  endforeach()
  string(APPEND _out "};\n\n")
endforeach()
string(APPEND _out "}  // namespace\n\n")
string(APPEND _out "std::span<const Migration> SqliteMigrations() {\n  return k_sqlite;\n}\n\n")
string(APPEND _out "std::span<const Migration> PostgresMigrations() {\n  return k_postgres;\n}\n\n")
string(APPEND _out "}  // namespace korvane_server\n")

file(WRITE "${OUTPUT}" "${_out}")
