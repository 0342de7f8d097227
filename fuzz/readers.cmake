# The readers of files and of text kept on disk (included by fuzz/CMakeLists.txt).
velo_fuzz(lrc SOURCES lrc_fuzz.cpp LIBS velocore_objs)
velo_fuzz(offset_writeback SOURCES offset_writeback_fuzz.cpp LIBS velocore_objs)
velo_fuzz(ini SOURCES ini_fuzz.cpp LIBS velowin)
velo_fuzz(id3v1 SOURCES id3v1_fuzz.cpp LIBS velotag)
# Both matchers are single files with nothing else behind them.
velo_fuzz(wildcard SOURCES wildcard_fuzz.cpp ${PROJECT_SOURCE_DIR}/engine/packs/wildcard.cpp
          ${PROJECT_SOURCE_DIR}/script/wildcard.cpp)
velo_fuzz(list_index SOURCES list_index_fuzz.cpp LIBS velocore_objs)
velo_fuzz(escaping SOURCES escaping_fuzz.cpp LIBS velocore_objs)
