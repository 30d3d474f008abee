# Runs the engine on its microstructure job (tests/data/engine/micro_job at
# the true values) in OUT, leaving its microstructure file micro1.mic there
# for the plotter's tests. Called with -DTESSICON= -DSRC= -DOUT=.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
file(COPY "${SRC}/micro.dat" "${SRC}/micro.irf" DESTINATION "${OUT}")
file(COPY_FILE "${SRC}/micro_true.pcr" "${OUT}/micro.pcr")
execute_process(COMMAND "${TESSICON}" micro micro WORKING_DIRECTORY "${OUT}" RESULT_VARIABLE rc
                OUTPUT_FILE "${OUT}/run.log" ERROR_FILE "${OUT}/run.err" INPUT_FILE /dev/null)
if(NOT rc EQUAL 0)
  file(READ "${OUT}/run.log" log)
  message(FATAL_ERROR "the engine's microstructure job failed (${rc}):\n${log}")
endif()
if(NOT EXISTS "${OUT}/micro1.mic")
  message(FATAL_ERROR "the engine's microstructure job wrote no micro1.mic")
endif()
