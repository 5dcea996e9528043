# "RMH " at file offset 536 becomes "XMH ".
kvomsg(0 ARGS demo -o demo.kvm)
damage(demo.kvm patch 536 584d4820)
kvomsg(1 GOLDEN damaged_structure_id.txt ERR_MATCHES "reason 6107 KVRC_STRUCTURE_ID_MISMATCH"
  ARGS show demo.kvm)
