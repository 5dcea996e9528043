# The header flags of a dead-letter header stay in the object; the file has
# none to show.
round_trip(--dlh 0
  SET destinationQueueName=DEAD.Q destinationQueueManagerName=QM.DEAD putApplicationType=11
      putApplicationName=router putDate=20261231 putTime=08150000 reason=7008
  EXPECT encoding=546 characterSet=0 format=KVSTR headerFlags=0 reasonName=KVRC_AMQP_PUT_REFUSED)
expect_fields("${json}" PATH items 1 fields SET text=payload)
kvomsg(0 GOLDEN show_kvodlh.txt ARGS show trip.kvm)

# The reason is a number or the name of a code; show names it either way.
kvomsg(0 ARGS build -o named.kvm --text payload --dlh "reason=KVRC_FORMAT_MISMATCH")
kvomsg(0 OUT json ARGS show --json named.kvm)
expect_fields("${json}" PATH items 0 fields SET reason=6119 reasonName=KVRC_FORMAT_MISMATCH
  EXPECT destinationQueueName= destinationQueueManagerName= encoding=546 characterSet=0 format=KVSTR
    putApplicationType=0 putApplicationName= putDate= putTime= headerFlags=0)
kvomsg(2 ARGS build -o bad.kvm --text payload --dlh "reason=KVRC_NO_SUCH_CODE"
  ERR_MATCHES "KvoDlh reason: .*a reason code: a 32-bit decimal integer or its KVRC_ name")
