round_trip(--wih 0
  SET headerFlags=2 serviceName=payroll.service serviceStep=step2
      messageToken=00ff00ff00ff00ff00ff00ff00ff00ff
  EXPECT encoding=546 characterSet=0 format=KVSTR)
expect_fields("${json}" PATH items 1 fields SET text=payload)
kvomsg(0 GOLDEN show_kvowih.txt ARGS show trip.kvm)
