# The layers and what each may link, checked when the build is configured: a
# target that links a layer above its own, or the window toolkit where it may
# not, stops the configuration with the offending link named. The table is
# the one in docs/architecture.md.
set(QUEL_LAYERS
  "quel_common:"
  "quel_search:quel_common"
  "quel_search_reference:quel_search"
  "quel_analysis:quel_search"
  "quel_run:quel_analysis,quel_search,quel_common,quel_figures"
  "quel_batch:quel_run,quel_figures"
  "quel_fitlaunch:"
  "quel_fitwindow:quel_run"
  "quel_fitform:quel_fitwindow,quel_fitlaunch,quel_figurepainter,Qt"
  "quelfit:quel_batch,quel_fitlaunch"
  "quelfit-qt:quel_fitform,quel_batch,quel_figurepainter,quel_fitlaunch"
  "quel_figures:quel_common"
  "quel_figurepainter:quel_figures,Qt"
  "quel_plot:quel_common"
  "quel_exports:quel_plot,quel_figures"
  "quel_plotlaunch:"
  "quel_python:quel_batch"
  "quel_plotform:quel_exports,quel_figurepainter,Qt"
)

function(quel_check_layers)
  foreach(entry IN LISTS QUEL_LAYERS)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 target)
    set(allowed "")
    list(LENGTH parts length)
    if(length GREATER 1)
      list(GET parts 1 allowed)
      string(REPLACE "," ";" allowed "${allowed}")
    endif()
    if(NOT TARGET ${target})
      continue()  # the fuzz build has common/ alone
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link MATCHES "^Qt6?::")
        if(NOT "Qt" IN_LIST allowed)
          message(FATAL_ERROR "${target} links ${link}: this layer is toolkit-free (docs/architecture.md)")
        endif()
      elseif(link MATCHES "^quel_" AND NOT link IN_LIST allowed)
        message(FATAL_ERROR "${target} links ${link}, which is not below it (docs/architecture.md)")
      endif()
    endforeach()
  endforeach()
endfunction()
