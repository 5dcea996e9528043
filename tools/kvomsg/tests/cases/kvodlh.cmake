# The header flags of a dead-letter header stay in the object; the file has
# none to show.
round_trip(--dlh 0
  SET destinationQueueName=DEAD.Q destinationQueueManagerName=QM.DEAD putApplicationType=11
      putApplicationName=router putDate=20261231 putTime=08150000 reason=7008
  EXPECT encoding=546 characterSet=0 format=KVSTR headerFlags=0)
expect_fields("${json}" PATH items 1 fields SET text=payload)
kvomsg(0 GOLDEN show_kvodlh.txt ARGS show trip.kvm)
