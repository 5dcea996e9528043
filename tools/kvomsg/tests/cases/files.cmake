# Files that cannot be read or written give 3; a file too short for a
# descriptor is a damaged message and gives 1.
kvomsg(3 ERR_MATCHES "missing.kvm: No such file" ARGS show missing.kvm)
kvomsg(3 ERR_MATCHES "no/such/directory/out.kvm" ARGS build -o no/such/directory/out.kvm --empty)
kvomsg(3 ERR_MATCHES "missing.bin" ARGS build -o out.kvm --bytes missing.bin)
kvomsg(0 ARGS build -o short.kvm --empty)
damage(short.kvm truncate 363)
kvomsg(1 ERR_MATCHES "short.kvm: the file holds 363 bytes, fewer than the 364 of a message descriptor"
  ARGS show short.kvm)
damage(short.kvm truncate 0)
kvomsg(1 ERR_MATCHES "holds 0 bytes" ARGS show --json short.kvm)
