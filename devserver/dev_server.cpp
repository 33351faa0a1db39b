// The stand-in back-end grows here.
