# The readers of packs, service answers and scripts.
velo_fuzz(zip_pack SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/zip_pack_fuzz.cpp LIBS velocore_objs velowin)
velo_fuzz(rar_pack SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rar_pack_fuzz.cpp LIBS velocore_objs velowin)
velo_fuzz(http_body SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/http_body_fuzz.cpp
          LIBS velocore_objs velowin Threads::Threads)
velo_fuzz(service_answers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/service_answers_fuzz.cpp
          LIBS velocore_objs velowin vquill2)
target_compile_definitions(service_answers_fuzz
                           PRIVATE VELO_DEFAULT_SCRIPT="${PROJECT_SOURCE_DIR}/data/SmartSearch.dat")
velo_fuzz(script SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/script_fuzz.cpp LIBS vquill2 velowin)
