# The corpus of real documents made by other programs lives in a folder
# `shared/corpus` beside the checkout or beside one of its parent folders, so
# that a clone, a worktree or CI's checkout anywhere below that folder finds
# it. A worktree also looks beside the checkout it was added from. Setting
# VELM_CORPUS_DIR names the folder outright.
function(velm_find_corpus out)
  set(starts "${PROJECT_SOURCE_DIR}")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --path-format=absolute --git-common-dir
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE common_dir
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
    if(NOT git_failed AND IS_DIRECTORY "${common_dir}")
      get_filename_component(main_checkout "${common_dir}" DIRECTORY)
      list(APPEND starts "${main_checkout}")
    endif()
  endif()
  set(looked "")
  foreach(start IN LISTS starts)
    set(dir "${start}")
    while(TRUE)
      string(REGEX REPLACE "/$" "" base "${dir}")
      list(APPEND looked "${base}/shared/corpus")
      if(IS_DIRECTORY "${base}/shared/corpus")
        set(${out} "${base}/shared/corpus" PARENT_SCOPE)
        return()
      endif()
      get_filename_component(parent "${dir}" DIRECTORY)
      if(parent STREQUAL dir)
        break()
      endif()
      set(dir "${parent}")
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES looked)
  list(JOIN looked "\n  " looked_text)
  # Named anyway, so skip messages say which folder the tests would read.
  set(${out} "${PROJECT_SOURCE_DIR}/../shared/corpus" PARENT_SCOPE)
  message(WARNING "No corpus of real documents found; the corpus tests will be skipped. Looked in:\n  ${looked_text}\n"
                  "Set VELM_CORPUS_DIR to the folder to name it outright.")
endfunction()

# One test that the summary lists as skipped, naming the folder, when the
# corpus is missing at the time the tests run; its many readers only skip.
function(velm_corpus_test dir)
  add_test(NAME corpus_folder_present
           COMMAND sh -c "test -d \"$1\" && exit 0; echo \"*** corpus folder $1 is missing: every corpus test is skipped ***\"; exit 77"
                   corpus_folder_present "${dir}")
  set_tests_properties(corpus_folder_present PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
