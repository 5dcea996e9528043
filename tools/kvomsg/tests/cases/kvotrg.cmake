round_trip(--trigger 0
  SET queueName=TRIGGER.Q processName=PROC triggerData=start applicationType=7
      applicationId=/usr/bin/app environmentData=ENV=1 "userData=user data"
  EXPECT)
kvomsg(0 GOLDEN show_kvotrg.txt ARGS show trip.kvm)

# A trigger message without settings has the class's defaults.
kvomsg(0 ARGS build -o empty.kvm --trigger)
kvomsg(0 OUT json ARGS show --json empty.kvm)
expect_fields("${json}" PATH items 0 fields
  SET queueName= processName= triggerData= applicationType=0 applicationId= environmentData=
      userData=)
