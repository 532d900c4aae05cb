if(NOT EXISTS ${DIR}/environment.json)
  file(COPY_FILE ${DIR}/environment.example.json ${DIR}/environment.json)
endif()
