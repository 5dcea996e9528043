round_trip(--hih 0
  SET headerFlags=9 logicalTerminalOverride=LTERM01 messageFormatServicesMapName=MAP1
      replyToFormat=KVSTR authenticator=SECRET transactionInstanceId=f0e0d0c0b0a090807060504030201000
  EXPECT encoding=546 characterSet=0 format=KVSTR)
expect_fields("${json}" PATH items 1 fields SET text=payload)
kvomsg(0 GOLDEN show_kvohih.txt ARGS show trip.kvm)
