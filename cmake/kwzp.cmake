# kwzp_unity(<target>): with KWZP_UNITY the target's files are compiled in batches of
# KWZP_UNITY_BATCH: most of a file's compile goes to the same standard, GoogleTest and engine
# templates, which a batch instantiates once. Names private to a file (anonymous namespaces) must
# therefore differ between the files of one target.
function(kwzp_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${KWZP_UNITY} UNITY_BUILD_BATCH_SIZE ${KWZP_UNITY_BATCH})
  if(KWZP_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a batch every file but the batch's own counts as a header, where GCC flags classes that
    # use a type of an anonymous namespace.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# kwzp_library(<name> [SUBDIRS dirs...] [LINK libs...]): a static library of every .cpp in the
# calling folder and in the subfolders named.
function(kwzp_library name)
  cmake_parse_arguments(ARG "" "" "LINK;SUBDIRS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS ARG_SUBDIRS)
    file(GLOB sub_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND srcs ${sub_srcs})
  endforeach()
  add_library(${name} STATIC ${srcs})
  kwzp_unity(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  set_property(GLOBAL APPEND PROPERTY KWZP_LIBRARIES ${name})
endfunction()

# kwzp_test(<name> [LINK libs...] [TIMEOUT seconds] [EXCLUDE files...]): one GoogleTest program of
# every .cpp in the calling folder but those excluded; each test may run 120 s unless TIMEOUT says
# otherwise (the programs that start real windows under Xvfb, several one after another).
function(kwzp_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LINK;EXCLUDE" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(skip IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${skip})
  endforeach()
  add_executable(${name} ${srcs})
  kwzp_unity(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} kwzp_test_support)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "KWZP_PLATFORM=headless;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy"
               TIMEOUT ${ARG_TIMEOUT}
               LABELS ${name}
               # A clean build has no measured times yet: the programs allowed longest start first,
               # so that none of them is left running alone at the end of a parallel run.
               COST ${ARG_TIMEOUT})
endfunction()
