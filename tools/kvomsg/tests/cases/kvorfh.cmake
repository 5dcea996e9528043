# The four texts are of any length and may hold blanks and '='.
round_trip(--rfh 0
  SET headerFlags=7 referenceType=FILE instanceId=000102030405060708090a0b0c0d0e0f1011121314151617
      "sourceEnvironment=host alpha" sourceName=/outbox/a=b.txt
      "destinationEnvironment=host beta rack 4" destinationName=/inbox/b.txt
  EXPECT encoding=546 characterSet=0 format=KVSTR)
expect_fields("${json}" PATH items 1 fields SET text=payload)
kvomsg(0 GOLDEN show_kvorfh.txt ARGS show trip.kvm)
