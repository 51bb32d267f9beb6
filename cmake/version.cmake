# The one version of the tree: the project's version, with where the sources stand in git when
# they come from a clone (1.3+git.42.g1a2b3c4; a tag v1.4 gives 1.4, commits after it
# 1.4+git.3.g5d6e7f8). Programs, manual pages and packages all take it from here.
set(TANDREL_VERSION ${PROJECT_VERSION})
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-dir
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE tandrel_git_dir
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE tandrel_git_failed)
endif()
if(GIT_FOUND AND NOT tandrel_git_failed)
  get_filename_component(tandrel_git_dir ${tandrel_git_dir} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --match "v[0-9]*" --long
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE tandrel_describe
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE tandrel_no_tag)
  if(NOT tandrel_no_tag AND tandrel_describe MATCHES "^v([0-9][0-9.]*)-([0-9]+)-(g[0-9a-f]+)$")
    set(TANDREL_VERSION ${CMAKE_MATCH_1})
    if(NOT CMAKE_MATCH_2 STREQUAL "0")
      set(TANDREL_VERSION "${TANDREL_VERSION}+git.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
    endif()
  else()
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE tandrel_commits
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE tandrel_commit
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(tandrel_commits AND tandrel_commit)
      set(TANDREL_VERSION "${PROJECT_VERSION}+git.${tandrel_commits}.g${tandrel_commit}")
    endif()
  endif()
  # A new commit or tag configures again, so that the version never lags behind.
  foreach(tandrel_git_file HEAD logs/HEAD packed-refs)
    if(EXISTS ${tandrel_git_dir}/${tandrel_git_file})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tandrel_git_dir}/${tandrel_git_file})
    endif()
  endforeach()
endif()

configure_file(${PROJECT_SOURCE_DIR}/cmake/tandrel_version.h.in ${PROJECT_BINARY_DIR}/generated/tandrel_version.h @ONLY)
add_library(tandrel_version INTERFACE)
target_include_directories(tandrel_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
