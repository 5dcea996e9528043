# Every descriptor field that KvoMsg sets round-trips; the rest hold what the
# message and its items gave them.
round_trip(--md descriptor
  SET feedback=258
      messageId=0102030405060708090a0b0c0d0e0f101112131415161718
      correlationId=a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8
      replyToQueueName=REPLY.Q replyToQueueManagerName=QM.REPLY userId=operator
      accountingToken=00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff
      applicationIdData=identity putApplicationType=6 putApplicationName=payroll
      putDate=20261222 putTime=23595999 applicationOriginData=ORIG
      groupId=ffeeddccbbaa99887766554433221100ffeeddccbbaa9988
  EXPECT structureId=MD version=2 encoding=546 characterSet=0 format=KVSTR)
kvomsg(0 GOLDEN show_descriptor.txt ARGS show trip.kvm)
