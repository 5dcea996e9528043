# The broker layer's Debian packages, when it is built:
#   libkvoi-amqp0     the shared library kvoi_amqp (component amqp); needs
#                     libkvoi0 of the same version and rabbitmq-c
#   libkvoi-amqp-dev  its headers, CMake component and kvoi-amqp.pc (amqp_dev);
#                     needs libkvoi-amqp0 and libkvoi-dev of the same version
#                     and librabbitmq-dev
# kvoi-tools then also needs libkvoi-amqp0: kvomsg put and get link it.
if(NOT TARGET kvoi_amqp)
  return()
endif()
set(kvoi_amqp_package libkvoi-amqp${PROJECT_VERSION_MAJOR})
if(KVOI_SHARED)
  list(APPEND CPACK_COMPONENTS_ALL amqp)
endif()
list(APPEND CPACK_COMPONENTS_ALL amqp_dev)
if(KVOI_DPKG_SHLIBDEPS)
  list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib/kvoi_amqp)
endif()

set(CPACK_DEBIAN_AMQP_PACKAGE_NAME ${kvoi_amqp_package})
set(CPACK_DEBIAN_AMQP_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_AMQP_PACKAGE_DEPENDS "${kvoi_runtime_package} (= ${kvoi_debian_version})")
set(CPACK_DEBIAN_AMQP_DESCRIPTION
  "kvoi message value classes of a message-queuing interface: broker layer
Puts and gets kvoi messages, descriptor and data, on an AMQP 0-9-1 broker
(RabbitMQ) through rabbitmq-c, with publisher confirms and sync points.")

set(CPACK_DEBIAN_AMQP_DEV_PACKAGE_NAME libkvoi-amqp-dev)
set(CPACK_DEBIAN_AMQP_DEV_PACKAGE_SECTION libdevel)
if(KVOI_SHARED)
  set(CPACK_DEBIAN_AMQP_DEV_PACKAGE_DEPENDS
    "${kvoi_amqp_package} (= ${kvoi_debian_version}), libkvoi-dev (= ${kvoi_debian_version}), librabbitmq-dev")
else()
  set(CPACK_DEBIAN_AMQP_DEV_PACKAGE_DEPENDS
    "libkvoi-dev (= ${kvoi_debian_version}), librabbitmq-dev, libssl-dev")
endif()
set(CPACK_DEBIAN_AMQP_DEV_DESCRIPTION
  "kvoi message value classes of a message-queuing interface: broker layer headers
Headers, the CMake component amqp (find_package(kvoi COMPONENTS amqp)) and
the pkg-config file kvoi-amqp.pc for building programs with kvoi_amqp.")

if(TARGET kvomsg AND KVOI_SHARED)
  string(APPEND CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS ", ${kvoi_amqp_package} (>= ${PROJECT_VERSION})")
endif()
