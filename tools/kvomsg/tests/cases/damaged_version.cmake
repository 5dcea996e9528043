# A transaction-server bridge header of version 3 (offset 4 of the record).
kvomsg(0 ARGS build -o tih.kvm --text payload --tih)
damage(tih.kvm patch 368 03000000)
kvomsg(1 GOLDEN damaged_version.txt ERR_MATCHES "reason 6128 KVRC_VERSION_NOT_SUPPORTED"
  ARGS show tih.kvm)
